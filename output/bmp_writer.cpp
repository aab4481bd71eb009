#include "output/bmp_writer.h"
#include "output/bmp_writer_internal.h"

#include "output/raster.h"

namespace tarvo {
namespace {

constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t PixelsPerMetre = 3780;  // 96 dots per inch

// Black, then white: blue, green, red, reserved.
constexpr uint8_t Palette[8] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};

void PutU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

uint32_t PixelBytes(int16_t sidePixels) { return BmpRowStride(sidePixels) * static_cast<uint32_t>(sidePixels); }

// The 14-byte file header followed by the 40-byte information header.
void FillHeaders(uint8_t (&header)[54], int16_t sidePixels) {
  const uint32_t side = static_cast<uint32_t>(sidePixels);
  const uint32_t pixelBytes = PixelBytes(sidePixels);
  for (uint8_t& b : header) b = 0;
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header + 2, BmpHeaderBytes + pixelBytes);
  PutU32(header + 10, BmpHeaderBytes);
  PutU32(header + 14, InfoHeaderBytes);
  PutU32(header + 18, side);
  PutU32(header + 22, side);  // positive: the rows are stored bottom-up
  PutU16(header + 26, 1);
  PutU16(header + 28, 1);
  PutU32(header + 34, pixelBytes);
  PutU32(header + 38, PixelsPerMetre);
  PutU32(header + 42, PixelsPerMetre);
}

// Rows up to this many bytes are packed whole on the stack: every image of a
// symbol the matrix holds (169 modules) at up to 20 pixels a module. A wider
// row goes out 32 pixels at a time, each pixel asked of IsDarkPixel.
constexpr uint32_t PackedRowBytes = 448;

// One stored row too wide to pack: pixel x of the row is bit 7 - x % 8 of
// byte x / 8, four bytes to a write.
int16_t WriteRowByPixels(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t moduleSize, int16_t y,
                         uint32_t stride, int16_t reverse) {
  for (uint32_t g = 0; g < stride / 4; ++g) {
    uint8_t group[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < 32; ++i) {
      const int16_t x = static_cast<int16_t>(32 * g + i);
      const int bit = (IsDarkPixel(enc, moduleSize, x, y) ? 0 : 1) ^ (reverse == 1 ? 1 : 0);
      group[i / 8] = static_cast<uint8_t>(group[i / 8] * 2 + bit);
    }
    if (!WriteFileBuffer(buffer, group, sizeof group)) return 0;
  }
  return 1;
}

// Every stored row, the bottom one first: a dark pixel is 0 (black), a light
// one 1, the other way round when reversed. The image rows of one module row
// are the same bytes, so a row is packed only where its module row changes.
int16_t WritePixelRows(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
                       int16_t reverse) {
  const uint32_t stride = BmpRowStride(sidePixels);
  if (stride > PackedRowBytes) {
    for (int32_t y = sidePixels - 1; y >= 0; --y) {
      if (!WriteRowByPixels(buffer, enc, moduleSize, static_cast<int16_t>(y), stride, reverse)) return 0;
    }
    return 1;
  }
  uint8_t row[PackedRowBytes];
  int32_t packedRow = -2;  // no module row is -2
  for (int32_t y = sidePixels - 1; y >= 0; --y) {
    const int16_t moduleRow = ModuleRowOfPixelRow(enc, moduleSize, static_cast<int16_t>(y));
    if (moduleRow != packedRow) {
      PackPixelRow(enc, moduleSize, moduleRow, reverse, static_cast<int16_t>(stride), row);
      packedRow = moduleRow;
    }
    if (!WriteFileBuffer(buffer, row, static_cast<uint16_t>(stride))) return 0;
  }
  return 1;
}

int16_t WriteImage(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
                   int16_t reverse) {
  uint8_t header[54];
  FillHeaders(header, sidePixels);
  if (!WriteFileBuffer(buffer, header, sizeof header)) return 0;
  if (!WriteFileBuffer(buffer, Palette, sizeof Palette)) return 0;
  if (!WritePixelRows(buffer, enc, moduleSize, sidePixels, reverse)) return 0;
  return FlushFileBuffer(buffer);
}

}  // namespace

uint32_t BmpRowStride(int16_t sidePixels) {
  const uint32_t side = sidePixels > 0 ? static_cast<uint32_t>(sidePixels) : 0;
  return ((side + 31) / 32) * 4;
}

int16_t WriteBmpFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, int16_t moduleSize,
                     const char* fileName, int16_t sidePixels, int16_t reverse) {
  const int16_t handle = CreateOutputFile(file, fileName, BmpHeaderBytes + PixelBytes(sidePixels));
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  // A failed write has closed the handle already.
  if (!WriteImage(buffer, enc, moduleSize, sidePixels, reverse)) {
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
