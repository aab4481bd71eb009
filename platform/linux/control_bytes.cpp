#include "platform/linux/control_bytes.h"

namespace tarvo {
namespace {

constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned char C1Lead = 0xC2;  // U+0080 to U+009F are C2 80 to C2 9F in UTF-8
constexpr unsigned char C1First = 0x80;
constexpr unsigned char C1Last = 0x9F;
constexpr char HexDigits[] = "0123456789abcdef";

bool IsControl(unsigned char byte) { return (byte < 0x20 && byte != LineFeed) || byte == Delete; }

bool IsC1Continuation(unsigned char byte) { return byte >= C1First && byte <= C1Last; }

void WriteEscaped(unsigned char byte, ByteSink sink, void* context) {
  const char escaped[4] = {'\\', 'x', HexDigits[byte >> 4], HexDigits[byte & 0x0F]};
  sink(context, escaped, sizeof escaped);
}

}  // namespace

void WriteEscapingControls(const char* bytes, size_t count, ByteSink sink, void* context) {
  size_t plainStart = 0;
  size_t i = 0;
  while (i < count) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    size_t escapedLength = 0;
    if (IsControl(byte)) {
      escapedLength = 1;
    } else if (byte == C1Lead && i + 1 < count && IsC1Continuation(static_cast<unsigned char>(bytes[i + 1]))) {
      escapedLength = 2;
    }
    if (escapedLength == 0) {
      ++i;
      continue;
    }
    if (i > plainStart) sink(context, bytes + plainStart, i - plainStart);
    for (size_t k = 0; k < escapedLength; ++k) WriteEscaped(static_cast<unsigned char>(bytes[i + k]), sink, context);
    i += escapedLength;
    plainStart = i;
  }
  if (count > plainStart) sink(context, bytes + plainStart, count - plainStart);
}

}  // namespace tarvo
