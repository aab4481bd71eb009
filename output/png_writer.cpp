#include "output/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>

#include "output/raster.h"
#include "platform/output_file.h"

namespace tarvo {
namespace {

constexpr png_uint_32 PixelsPerMetre = 3780;  // 96 dots per inch, as the BMP says

// Every image row of one module row is the same bytes, repeated moduleSize
// times at a distance of one row. Unfiltered rows at level 6 give the
// smallest file of any filter, level and strategy that costs no more time:
// the faster levels and the run-length strategy lose the matches between
// module rows and write files half as large again, the higher levels save
// 6% at three to five times the time.
constexpr int CompressionLevel = 6;
constexpr int CompressionStrategy = 0;  // Z_DEFAULT_STRATEGY
// One IDAT chunk holds the compressed image of every symbol at every module size.
constexpr size_t CompressionBufferBytes = 65536;

// Where libpng's bytes go: the file buffer until a write fails, then nowhere.
struct PngSink {
  FileWriteBuffer* buffer;
  int16_t failed;  // 1 once a write failed, which closed the handle
};

void WriteToSink(png_structp png, png_bytep data, size_t length) {
  PngSink& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
  while (length > 0 && sink.failed == 0) {
    const uint16_t piece = static_cast<uint16_t>(length < 32768 ? length : 32768);
    if (!WriteFileBuffer(*sink.buffer, data, piece)) sink.failed = 1;
    data += piece;
    length -= piece;
  }
}

void FlushSink(png_structp) {}

// The header chunks, then every image row from the top: a row is packed
// again only where its module row changes. Stops at a failed write.
void WriteRows(png_structp png, png_infop info, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
               int16_t reverse, png_bytep row) {
  const PngSink& sink = *static_cast<const PngSink*>(png_get_io_ptr(png));
  const png_uint_32 side = static_cast<png_uint_32>(sidePixels);
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, PixelsPerMetre, PixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const int16_t rowBytes = static_cast<int16_t>((sidePixels + 7) / 8);
  int16_t packedRow = -2;  // no module row is -2
  for (int16_t y = 0; y < sidePixels; ++y) {
    const int16_t moduleRow = ModuleRowOfPixelRow(enc, moduleSize, y);
    if (moduleRow != packedRow) {
      PackPixelRow(enc, moduleSize, moduleRow, reverse, rowBytes, row);
      packedRow = moduleRow;
    }
    png_write_row(png, row);
    if (sink.failed != 0) return;
  }
  png_write_end(png, info);
}

// The image through libpng into the sink's buffer, flushed; 0 after a failed
// write or an error of libpng's own, which leaves by longjmp to the setjmp
// here.
int16_t WriteImage(PngSink& sink, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels, int16_t reverse) {
  if (sidePixels < 1) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return 0;
  png_infop info = png_create_info_struct(png);
  // Only plain data lives between setjmp and the longjmp of an error.
  png_byte row[MaxPixelRowBytes];
  // libpng reports its errors by longjmp alone.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp)
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &sink, WriteToSink, FlushSink);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, CompressionLevel);
  png_set_compression_strategy(png, CompressionStrategy);
  png_set_compression_buffer_size(png, CompressionBufferBytes);
  WriteRows(png, info, enc, moduleSize, sidePixels, reverse, row);
  png_destroy_write_struct(&png, &info);
  if (sink.failed == 0 && !FlushFileBuffer(*sink.buffer)) sink.failed = 1;
  return sink.failed == 0 ? 1 : 0;
}

}  // namespace

int16_t WritePngFile(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t moduleSize, const char* fileName,
                     int16_t sidePixels, int16_t reverse) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, fileName);
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  PngSink sink{&buffer, 0};
  if (!WriteImage(sink, enc, moduleSize, sidePixels, reverse)) {
    // A failed write has closed the handle already; an error of libpng's has not.
    if (sink.failed == 0) CloseOutputFile(handle);
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
