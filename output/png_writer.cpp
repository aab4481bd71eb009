#include "output/png_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "output/deflate_stream.h"
#include "output/raster.h"
#include "platform/output_file.h"
#include "platform/png_library.h"

namespace tarvo {
namespace {

constexpr png_uint_32 PixelsPerMetre = 3780;  // 96 dots per inch, as the BMP says
constexpr png_byte FilterNone = 0;

// Where libpng's bytes go: the file buffer until a write fails.
struct PngSink {
  FileWriteBuffer* buffer;
  int16_t failed;  // 1 once a write failed, which closed the handle
};

// libpng writes to a stream whose bytes this takes; a short count makes it
// stop with an error.
ssize_t WriteToSink(void* cookie, const char* data, size_t length) {
  PngSink& sink = *static_cast<PngSink*>(cookie);
  size_t done = 0;
  while (done < length && sink.failed == 0) {
    const size_t rest = length - done;
    const uint16_t piece = static_cast<uint16_t>(rest < 32768 ? rest : 32768);
    if (!WriteFileBuffer(*sink.buffer, reinterpret_cast<const uint8_t*>(data + done), piece)) sink.failed = 1;
    done += piece;
  }
  return sink.failed == 0 ? static_cast<ssize_t>(length) : 0;
}

// libpng's warnings (none arise from what is written here) go unsaid.
void IgnoreWarning(png_structp, png_const_charp) {}

// The compressed image goes out as IDAT chunks, one per piece of the stream.
struct IdatTarget {
  const PngLibrary* lib;
  png_structp png;
};

void WriteIdatChunk(void* context, const char* bytes, size_t count) {
  const IdatTarget& target = *static_cast<const IdatTarget*>(context);
  static constexpr png_byte Idat[5] = {'I', 'D', 'A', 'T', 0};
  target.lib->write_chunk(target.png, Idat, reinterpret_cast<png_const_bytep>(bytes), count);
}

// The header chunks through libpng, then the image data compressed here: the
// image rows of one module row are the same bytes, so each module row is
// packed once (after its filter byte) and compressed as that many repeats.
void WriteRows(const PngLibrary& lib, png_structp png, png_infop info, DeflateStream& deflate, const QrEncoder& enc,
               int16_t moduleSize, int16_t sidePixels, int16_t reverse, png_bytep row) {
  const png_uint_32 side = static_cast<png_uint_32>(sidePixels);
  lib.set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  lib.set_pHYs(png, info, PixelsPerMetre, PixelsPerMetre, PNG_RESOLUTION_METER);
  lib.write_info(png, info);
  IdatTarget target{&lib, png};
  StartDeflateStream(deflate, WriteIdatChunk, &target);
  const int16_t rowBytes = static_cast<int16_t>((sidePixels + 7) / 8);
  row[0] = FilterNone;
  for (int16_t y = 0; y < sidePixels;) {
    const int16_t moduleRow = ModuleRowOfPixelRow(enc, moduleSize, y);
    int16_t end = static_cast<int16_t>(y + 1);
    while (end < sidePixels && ModuleRowOfPixelRow(enc, moduleSize, end) == moduleRow) ++end;
    PackPixelRow(enc, moduleSize, moduleRow, reverse, rowBytes, row + 1);
    DeflateRepeatedRow(deflate, row, static_cast<size_t>(rowBytes) + 1, static_cast<uint32_t>(end - y));
    y = end;
  }
  FinishDeflateStream(deflate);
  static constexpr png_byte Iend[5] = {'I', 'E', 'N', 'D', 0};
  lib.write_chunk(png, Iend, nullptr, 0);
}

// The image through libpng into the stream; 0 after an error, a failed
// write among them, which libpng reports by longjmp to the setjmp here.
int16_t WriteThroughLibrary(const PngLibrary& lib, FILE* stream, const QrEncoder& enc, int16_t moduleSize,
                            int16_t sidePixels, int16_t reverse) {
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, lib.jump_on_error, IgnoreWarning);
  if (png == nullptr) return 0;
  png_infop info = lib.create_info_struct(png);
  // Only plain data lives between setjmp and the longjmp of an error.
  png_byte row[MaxPixelRowBytes + 1];  // the filter byte, then the pixels
  DeflateStream deflate;
  // libpng reports its errors by longjmp alone.
  if (info == nullptr || setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {  // NOLINT(cert-err52-cpp)
    lib.destroy_write_struct(&png, &info);
    return 0;
  }
  lib.init_io(png, stream);
  WriteRows(lib, png, info, deflate, enc, moduleSize, sidePixels, reverse, row);
  lib.destroy_write_struct(&png, &info);
  return 1;
}

// The whole image into the sink's buffer, flushed; 0 after any failure.
int16_t WriteImage(PngSink& sink, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels, int16_t reverse) {
  PngLibrary lib{};
  if (sidePixels < 1 || !LoadPngLibrary(lib)) return 0;
  cookie_io_functions_t functions{};
  functions.write = WriteToSink;
  FILE* stream = fopencookie(&sink, "w", functions);
  if (stream == nullptr) return 0;
  // Unbuffered: every write of libpng's goes straight into the file buffer.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  const int16_t written = WriteThroughLibrary(lib, stream, enc, moduleSize, sidePixels, reverse);
  std::fclose(stream);
  if (written == 0 || sink.failed != 0) return 0;
  if (!FlushFileBuffer(*sink.buffer)) {
    sink.failed = 1;
    return 0;
  }
  return 1;
}

}  // namespace

int16_t WritePngFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, int16_t moduleSize,
                     const char* fileName, int16_t sidePixels, int16_t reverse) {
  const int16_t handle = CreateOutputFile(file, fileName);
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  PngSink sink{&buffer, 0};
  if (!WriteImage(sink, enc, moduleSize, sidePixels, reverse)) {
    // A failed write has closed the handle already; any other failure has not.
    if (sink.failed == 0) CloseOutputFile(handle);
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
