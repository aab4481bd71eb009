#include "output/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/random.h"

namespace tarvo {
namespace {

using test::NextRandom;

// A 21-module matrix with only the given module dark.
std::unique_ptr<QrEncoder> MatrixWithOneDarkModule(int16_t column, int16_t row) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 21;
  enc->m_byModuleData[column][row] = 1;
  return enc;
}

TEST(ImageSidePixels, IsTheSymbolAndQuietZoneTimesTheModuleSize) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 21;
  EXPECT_EQ(ImageSidePixels(*enc, 4), 116);
  EXPECT_EQ(ImageSidePixels(*enc, 1), 29);
  enc->m_nSideModules = 169;
  EXPECT_EQ(ImageSidePixels(*enc, 20), 3540);
}

struct PixelCase {
  int16_t moduleSize;
  int16_t x;
  int16_t y;
  int16_t dark;
};

class DarkPixelOfModuleZero : public ::testing::TestWithParam<PixelCase> {};

// Module (0, 0) dark: its pixels start right after the quiet zone.
TEST_P(DarkPixelOfModuleZero, AnswersByQuietZoneAndModule) {
  const auto enc = MatrixWithOneDarkModule(0, 0);
  const PixelCase& c = GetParam();
  EXPECT_EQ(IsDarkPixel(*enc, c.moduleSize, c.x, c.y), c.dark) << "x " << c.x << " y " << c.y;
}

INSTANTIATE_TEST_SUITE_P(Edges, DarkPixelOfModuleZero,
                         ::testing::Values(PixelCase{4, 15, 16, 0},   // last quiet-zone column
                                           PixelCase{4, 16, 16, 1},   // first pixel of column 0
                                           PixelCase{4, 19, 19, 1},   // last pixel of module (0, 0)
                                           PixelCase{4, 20, 16, 0},   // first pixel of column 1
                                           PixelCase{4, 16, 15, 0},   // last quiet-zone row
                                           PixelCase{3, 12, 12, 1},
                                           PixelCase{3, 11, 12, 0},
                                           PixelCase{1, 4, 4, 1},
                                           PixelCase{4, -1, 16, 0},
                                           PixelCase{4, 16, -5, 0}));

TEST(IsDarkPixel, PixelsPastTheSymbolAreLight) {
  const auto enc = MatrixWithOneDarkModule(20, 20);
  // Module 20 covers pixels 96 to 99 at size 4; from 100 on lies the quiet zone.
  EXPECT_EQ(IsDarkPixel(*enc, 4, 99, 99), 1);
  EXPECT_EQ(IsDarkPixel(*enc, 4, 100, 99), 0);
  EXPECT_EQ(IsDarkPixel(*enc, 4, 99, 100), 0);
  // Cells past the side are never read, whatever they hold.
  enc->m_byModuleData[21][20] = 1;
  EXPECT_EQ(IsDarkPixel(*enc, 4, 100, 99), 0);
  EXPECT_EQ(IsDarkPixel(*enc, 4, 127, 99), 0);
}

// Pixel x of a packed row: bit 7 - x % 8 of byte x / 8.
int PackedBit(const std::vector<uint8_t>& row, int x) { return (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1; }

// Every pixel of the packed rows is IsDarkPixel's answer (1 light, 0 dark),
// inverted when reversed: rows shorter than the image end inside a module,
// longer ones are light to their end, modules wider than 32 pixels and a
// module size below 1 included.
TEST(PackPixelRow, AgreesWithIsDarkPixel) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 25;
  uint32_t seed = 3;
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      NextRandom(seed);
      enc->m_byModuleData[x][y] = static_cast<uint8_t>((seed >> 16) % 2);
    }
  }
  for (const int16_t moduleSize : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{5}, int16_t{20}, int16_t{33}, int16_t{40}}) {
    for (const int16_t byteCount : {int16_t{1}, int16_t{3}, int16_t{17}, int16_t{140}, int16_t{200}}) {
      for (int16_t reverse = 0; reverse <= 1; ++reverse) {
        const int rows = (25 + 8) * (moduleSize > 0 ? moduleSize : 1);
        for (int y = 0; y < rows; ++y) {
          std::vector<uint8_t> row(static_cast<size_t>(byteCount), 0xA5);
          PackPixelRow(*enc, moduleSize, ModuleRowOfPixelRow(*enc, moduleSize, static_cast<int16_t>(y)), reverse,
                       byteCount, row.data());
          for (int x = 0; x < 8 * byteCount; ++x) {
            const int dark = IsDarkPixel(*enc, moduleSize, static_cast<int16_t>(x), static_cast<int16_t>(y));
            ASSERT_EQ(PackedBit(row, x), (dark ? 0 : 1) ^ (reverse == 1 ? 1 : 0))
                << "size " << moduleSize << " bytes " << byteCount << " reverse " << reverse << " at (" << x << ", "
                << y << ")";
          }
        }
      }
    }
  }
}

TEST(ModuleRowOfPixelRow, SkipsTheQuietZoneAndEndsWithTheSymbol) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 21;
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 15), -1);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 16), 0);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 19), 0);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 20), 1);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 99), 20);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, 100), -1);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 4, -1), -1);
  EXPECT_EQ(ModuleRowOfPixelRow(*enc, 0, 50), -1);
}

}  // namespace
}  // namespace tarvo
