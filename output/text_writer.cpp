#include "output/text_writer.h"

#include "output/raster.h"
#include "platform/output_file.h"

namespace tarvo {
namespace {

constexpr int16_t ImageModulesAtMost = MatrixSide + 2 * QuietZoneModules;
constexpr uint16_t HalfBlockBytes = 3;

// One character's UTF-8 bytes.
struct HalfBlock {
  uint8_t length;
  uint8_t bytes[HalfBlockBytes];
};

// Indexed by inked upper half + 2 * inked lower half: the space, U+2580
// upper half block, U+2584 lower half block, U+2588 full block.
constexpr HalfBlock HalfBlocks[4] = {
    {1, {' ', 0, 0}}, {3, {0xE2, 0x96, 0x80}}, {3, {0xE2, 0x96, 0x84}}, {3, {0xE2, 0x96, 0x88}}};

// Module (x, y) of the image, quiet zone included, shows dark on a page; the
// rows below the image show nothing.
int InkedModule(const QrEncoder& enc, int16_t side, int16_t x, int16_t y, int16_t reverse) {
  const int16_t imageModules = static_cast<int16_t>(side + 2 * QuietZoneModules);
  if (y >= imageModules) return 0;
  const int16_t column = static_cast<int16_t>(x - QuietZoneModules);
  const int16_t row = static_cast<int16_t>(y - QuietZoneModules);
  const bool inSymbol = column >= 0 && column < side && row >= 0 && row < side;
  const int dark = inSymbol && enc.m_byModuleData[column][row] != 0 ? 1 : 0;
  return reverse == 1 ? 1 - dark : dark;
}

// Image rows y and y + 1 as one line.
int16_t WriteLine(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t side, int16_t y, int16_t reverse) {
  uint8_t line[ImageModulesAtMost * HalfBlockBytes + 1];
  uint16_t length = 0;
  const int16_t imageModules = static_cast<int16_t>(side + 2 * QuietZoneModules);
  for (int16_t x = 0; x < imageModules; ++x) {
    const HalfBlock& block = HalfBlocks[InkedModule(enc, side, x, y, reverse) +
                                        2 * InkedModule(enc, side, x, static_cast<int16_t>(y + 1), reverse)];
    for (uint8_t i = 0; i < block.length; ++i) line[length++] = block.bytes[i];
  }
  line[length++] = '\n';
  return WriteFileBuffer(buffer, line, length);
}

int16_t WriteText(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t reverse) {
  const int16_t side = enc.m_nSideModules < MatrixSide ? enc.m_nSideModules : MatrixSide;
  const int16_t imageModules = static_cast<int16_t>(side + 2 * QuietZoneModules);
  for (int16_t y = 0; y < imageModules; y = static_cast<int16_t>(y + 2)) {
    if (!WriteLine(buffer, enc, side, y, reverse)) return 0;
  }
  return FlushFileBuffer(buffer);
}

}  // namespace

int16_t WriteTextFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, const char* fileName,
                      int16_t reverse) {
  const int16_t handle = CreateOutputFile(file, fileName);
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  // A failed write has closed the handle already.
  if (!WriteText(buffer, enc, reverse)) {
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
