#include "output/cga_renderer.h"
#include "output/cga_renderer_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "output/raster.h"
#include "tests/support/random.h"

namespace tarvo {
namespace {

using test::NextRandom;

constexpr uint8_t Untouched = 0x5A;

struct CgaFixture : ::testing::Test {
  std::unique_ptr<VideoMemory> video = std::make_unique<VideoMemory>();
  std::unique_ptr<QrEncoder> enc = std::make_unique<QrEncoder>();

  void SetUp() override {
    for (uint8_t& b : video->byData) b = Untouched;
    enc->m_nSideModules = 21;
    for (int x = 0; x < 21; ++x) {
      for (int y = 0; y < 21; ++y) enc->m_byModuleData[x][y] = ((x + 2 * y) % 3 == 0) ? 1 : 0;
    }
  }
  // The bit of pixel (x, y) as the screen layout stores it.
  int ScreenBit(int x, int y) const {
    const int offset = (y / 2) * 80 + (y % 2) * 0x2000 + x / 8;
    return (video->byData[offset] >> (7 - x % 8)) & 1;
  }
};

struct PixelAddress {
  int16_t x;
  int16_t y;
  uint16_t offset;
  uint8_t mask;
};

class SetCgaPixelAddress : public ::testing::TestWithParam<PixelAddress> {};

TEST_P(SetCgaPixelAddress, SetsAndClearsOneBit) {
  auto video = std::make_unique<VideoMemory>();
  const PixelAddress& a = GetParam();
  SetCgaPixel(*video, a.x, a.y, 1);
  EXPECT_EQ(video->byData[a.offset], a.mask);
  video->byData[a.offset] = 0xFF;
  SetCgaPixel(*video, a.x, a.y, 0);
  EXPECT_EQ(video->byData[a.offset], static_cast<uint8_t>(~a.mask));
  SetCgaPixel(*video, a.x, a.y, 1);
  SetCgaPixel(*video, a.x, a.y, 7);  // any value but 1 clears
  EXPECT_EQ(video->byData[a.offset], static_cast<uint8_t>(~a.mask));
}

INSTANTIATE_TEST_SUITE_P(Layout, SetCgaPixelAddress,
                         ::testing::Values(PixelAddress{0, 0, 0x0000, 0x80}, PixelAddress{9, 1, 0x2001, 0x40},
                                           PixelAddress{639, 199, 0x3F3F, 0x01},
                                           PixelAddress{7, 2, 0x0050, 0x01}, PixelAddress{8, 3, 0x2051, 0x80}));

TEST(SetCgaPixelClipping, PixelsOffTheScreenWriteNothing) {
  auto video = std::make_unique<VideoMemory>();
  for (const auto& p : {PixelAddress{640, 0, 0, 0}, PixelAddress{0, 200, 0, 0}, PixelAddress{-1, 5, 0, 0},
                        PixelAddress{5, -1, 0, 0}, PixelAddress{-32768, -32768, 0, 0}}) {
    SetCgaPixel(*video, p.x, p.y, 1);
  }
  for (uint8_t b : video->byData) ASSERT_EQ(b, 0);
}

TEST_F(CgaFixture, DrawsTheWholeSquareAndNothingElse) {
  DrawOnCga(*video, *enc, 4, 116, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x < 116 && y < 116) {
        ASSERT_EQ(ScreenBit(x, y), IsDarkPixel(*enc, 4, static_cast<int16_t>(x), static_cast<int16_t>(y)) ? 0 : 1)
            << x << "," << y;
      } else {
        ASSERT_EQ(ScreenBit(x, y), (Untouched >> (7 - x % 8)) & 1) << x << "," << y;
      }
    }
  }
  // Bytes of neither bank's 8000 used bytes stay as they were.
  for (int offset = 8000; offset < 0x2000; ++offset) ASSERT_EQ(video->byData[offset], Untouched);
  for (int offset = 0x2000 + 8000; offset < 0x4000; ++offset) ASSERT_EQ(video->byData[offset], Untouched);
}

TEST_F(CgaFixture, ReverseDrawsTheQuietZoneClearAndDarkModulesSet) {
  DrawOnCga(*video, *enc, 4, 116, 1);
  EXPECT_EQ(ScreenBit(0, 0), 0);
  EXPECT_EQ(ScreenBit(115, 115), 0);
  for (int y = 16; y < 100; ++y) {
    for (int x = 16; x < 100; ++x) {
      ASSERT_EQ(ScreenBit(x, y), enc->m_byModuleData[x / 4 - 4][y / 4 - 4] ? 1 : 0);
    }
  }
}

TEST_F(CgaFixture, ATallImageIsCutAfterRow199) {
  // Module size 7: 203 pixels; the last three rows are all quiet zone.
  DrawOnCga(*video, *enc, 7, 203, 0);
  for (int x = 0; x < 203; ++x) ASSERT_EQ(ScreenBit(x, 199), 1);
  for (int x = 203; x < 640; ++x) ASSERT_EQ(ScreenBit(x, 0), (Untouched >> (7 - x % 8)) & 1);
  // Rows 200 to 202 would land in the unused bytes behind each bank.
  for (int offset = 8000; offset < 0x2000; ++offset) ASSERT_EQ(video->byData[offset], Untouched);
  for (int offset = 0x2000 + 8000; offset < 0x4000; ++offset) ASSERT_EQ(video->byData[offset], Untouched);
}

TEST_F(CgaFixture, AWideImageIsCutAfterColumn639) {
  enc->m_nSideModules = 169;
  DrawOnCga(*video, *enc, 4, 708, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(ScreenBit(x, y), IsDarkPixel(*enc, 4, static_cast<int16_t>(x), static_cast<int16_t>(y)) ? 0 : 1);
    }
  }
}

// The whole square as a terminal shows it agrees with the drawing wherever
// the screen holds it, and goes on past its edges: a light bottom-right
// corner (quiet zone), the last module row and column where they lie.
TEST_F(CgaFixture, TheWholeSquareIsTheDrawingPastTheScreensEdges) {
  enc->m_nSideModules = 169;
  for (int x = 0; x < 169; ++x) {
    for (int y = 0; y < 169; ++y) enc->m_byModuleData[x][y] = ((x * 7 + y * 13 + x * y) % 5 < 2) ? 1 : 0;
  }
  const int16_t moduleSize = 4;
  const int16_t side = ImageSidePixels(*enc, moduleSize);
  for (int16_t reverse : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(::testing::Message() << "reverse " << reverse);
    DrawOnCga(*video, *enc, moduleSize, side, reverse);
    const CgaSquare square(*enc, moduleSize, reverse);
    for (int16_t y = 0; y < side; ++y) {
      for (int16_t x = 0; x < side; ++x) {
        if (x < CgaWidth && y < CgaHeight) {
          ASSERT_EQ(square.IsSet(x, y), ScreenBit(x, y)) << x << ", " << y;
        } else {
          const int light = IsDarkPixel(*enc, moduleSize, x, y) ? 0 : 1;
          ASSERT_EQ(square.IsSet(x, y), light ^ reverse) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(square.IsSet(static_cast<int16_t>(side - 1), static_cast<int16_t>(side - 1)), 1 - reverse);
  }
}

// The plain drawing: every pixel of the square, the bottom row first, through
// SetCgaPixel, which clips.
void DrawPixelByPixel(VideoMemory& video, const QrEncoder& enc, int16_t moduleSize, int16_t side, int16_t reverse) {
  for (int y = side - 1; y >= 0; --y) {
    for (int x = 0; x < side; ++x) {
      int16_t value = IsDarkPixel(enc, moduleSize, static_cast<int16_t>(x), static_cast<int16_t>(y)) ? 0 : 1;
      if (reverse == 1) value = static_cast<int16_t>(1 - value);
      SetCgaPixel(video, static_cast<int16_t>(x), static_cast<int16_t>(y), value);
    }
  }
}

struct ScreenCase {
  int16_t side;        // modules
  int16_t moduleSize;  // the square: (side + 8) * moduleSize pixels
};

// Squares that end inside a byte, on a byte edge, past the bottom and past
// the right edge, over a screen full of random bits that only the square may change.
TEST(DrawOnCgaTest, MatchesThePixelByPixelDrawing) {
  const ScreenCase cases[] = {{21, 1}, {21, 3}, {21, 4}, {21, 7}, {25, 5}, {29, 6},  {45, 2},
                              {57, 3}, {57, 1}, {101, 1}, {101, 2}, {169, 4}, {169, 20}, {169, 1}};
  uint32_t seed = 7;
  for (const ScreenCase& c : cases) {
    auto enc = std::make_unique<QrEncoder>();
    enc->m_nSideModules = c.side;
    for (int x = 0; x < c.side; ++x) {
      for (int y = 0; y < c.side; ++y) {
        NextRandom(seed);
        enc->m_byModuleData[x][y] = static_cast<uint8_t>((seed >> 16) % 2);
      }
    }
    for (int16_t reverse = 0; reverse <= 1; ++reverse) {
      SCOPED_TRACE("side " + std::to_string(c.side) + " size " + std::to_string(c.moduleSize) + " reverse " +
                   std::to_string(reverse));
      auto fast = std::make_unique<VideoMemory>();
      for (uint8_t& b : fast->byData) {
        NextRandom(seed);
        b = static_cast<uint8_t>(seed >> 24);
      }
      auto plain = std::make_unique<VideoMemory>(*fast);
      const int16_t side = ImageSidePixels(*enc, c.moduleSize);
      DrawOnCga(*fast, *enc, c.moduleSize, side, reverse);
      DrawPixelByPixel(*plain, *enc, c.moduleSize, side, reverse);
      for (int offset = 0; offset < VideoMemoryBytes; ++offset) {
        ASSERT_EQ(fast->byData[offset], plain->byData[offset]) << "offset " << offset;
      }
    }
  }
}

}  // namespace
}  // namespace tarvo
