#include "output/raster.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvo {
namespace {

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

}  // namespace
}  // namespace tarvo
