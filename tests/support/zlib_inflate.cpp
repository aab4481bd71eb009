/*
 * Hands zlib the whole input at once and drains the output through a fixed buffer, appending to
 * the caller's vector, which keeps its earlier contents and, on failure, the bytes decoded so far.
 */
#include "tests/support/zlib_inflate.h"

#include <zlib.h>

namespace tarvo::test {

bool InflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, std::string& error) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "inflateInit";
    return false;
  }
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  std::vector<Bytef> piece(65536);
  int rc = Z_OK;
  // A truncated stream also ends the loop: once no progress is possible, inflate returns
  // Z_BUF_ERROR.
  while (rc == Z_OK) {
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // avail_out is the room left over, so 100000 bytes arrive as 65536, then 34464.
    out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
  }
  const bool ended = rc == Z_STREAM_END && z.avail_in == 0;
  if (!ended) {
    error = rc == Z_STREAM_END ? std::to_string(z.avail_in) + " bytes after the stream's end"
                               : std::string("inflate: ") + (z.msg != nullptr ? z.msg : std::to_string(rc));
  }
  inflateEnd(&z);
  return ended;
}

}  // namespace tarvo::test
