/*
 * Compares what WriteScreenToTerminal sends with the video memory it was given. A test fills a
 * VideoMemory, Drawn writes it out through a temporary file, and ParseTerminalPicture turns the
 * bytes back into rows of pixels and the rest behind them. ScreenPixel works out the expected
 * pixel from the bank layout by itself, without the platform's own offset function.
 */
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/terminal_screen_internal.h"
#include "tests/support/random.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_picture.h"

namespace tarvo {
namespace {

using test::NextRandom;

using test::ParseTerminalPicture;
using test::TerminalPicture;

// Pixel (x, y) of the 640 by 200 screen: even rows in the first bank, odd
// rows 2000h further, 80 bytes a row, the leftmost pixel in the top bit.
int ScreenPixel(const VideoMemory& video, int x, int y) {
  // Pixel (9, 1) gives 0 * 80 + 2000h + 1 = 2001h and bit 7 - 1 = 6, the mask 40h.
  const int offset = (y / 2) * 80 + (y % 2) * 0x2000 + x / 8;
  return (video.byData[offset] >> (7 - x % 8)) & 1;
}

// What WriteScreenToTerminal writes, through a file (a picture can outgrow a pipe).
std::string Drawn(const VideoMemory& video, int16_t side, int columns, int utf8 = 0, const char* notice = nullptr) {
  test::TempDir dir;
  const std::string path = dir.Path("terminal");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  WriteScreenToTerminal(fd, video, side, columns, utf8, notice);
  close(fd);
  return test::ReadFileBytes(path);
}

std::unique_ptr<VideoMemory> PatternedScreen() {
  auto video = std::make_unique<VideoMemory>();
  // The fixed start value gives the same pattern on each run, so a reported pixel can be looked at
  // again.
  uint32_t state = 12345;
  for (uint8_t& byte : video->byData) {
    NextRandom(state);
    byte = static_cast<uint8_t>(state >> 16);
  }
  return video;
}

TEST(TerminalScreen, EveryCellShowsItsTwoPixelsCutToTheScreenAndTheTerminal) {
  const auto video = PatternedScreen();
  // The expected width is the smallest of side, 640 and columns, where 0 columns sets no limit;
  // the height is the smaller of side and 200. So side 700 on 300 columns gives 300 by 200. With
  // two pixels to a cell, the odd side 37 leaves half a cell over at the bottom, which must not
  // count as a 38th row.
  const struct {
    const char* name;
    int16_t side;
    int columns;
    size_t width;
    size_t height;
  } cases[] = {
      {"Square", 116, 0, 116, 116},       {"OddSide", 37, 200, 37, 37},     {"OnePixel", 1, 80, 1, 1},
      {"NarrowTerminal", 116, 80, 80, 116}, {"TallerThanTheScreen", 203, 0, 203, 200},
      {"LargerThanTheScreen", 700, 1000, 640, 200}, {"LargerThanBoth", 700, 300, 300, 200},
  };
  for (const auto& c : cases) {
    const TerminalPicture picture = ParseTerminalPicture(Drawn(*video, c.side, c.columns));
    // This and the size checks below must be ASSERTs: the loops index rows and pixels by the
    // expected size and would run past a shorter picture.
    ASSERT_TRUE(picture.wellFormed) << c.name << ": " << picture.error;
    EXPECT_EQ(picture.rest, "") << c.name;
    ASSERT_EQ(picture.rows.size(), c.height) << c.name;
    for (size_t y = 0; y < c.height; ++y) {
      ASSERT_EQ(picture.rows[y].size(), c.width) << c.name;
      for (size_t x = 0; x < c.width; ++x) {
        ASSERT_EQ(picture.rows[y][x], ScreenPixel(*video, static_cast<int>(x), static_cast<int>(y)))
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

// A single lit pixel shows mistakes of place that a dense pattern makes hard to read: with x and y
// exchanged it would turn up at (1, 9).
TEST(TerminalScreen, OnePixelOfTheSecondBank) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video->byData, 0, sizeof video->byData);
  video->byData[0x2001] = 0x40;  // pixel (9, 1)
  const TerminalPicture picture = ParseTerminalPicture(Drawn(*video, 12, 0));
  ASSERT_TRUE(picture.wellFormed) << picture.error;
  ASSERT_EQ(picture.rows.size(), 12u);
  for (size_t y = 0; y < 12; ++y) {
    for (size_t x = 0; x < 12; ++x) EXPECT_EQ(picture.rows[y][x], (x == 9 && y == 1) ? 1 : 0) << x << "," << y;
  }
}

TEST(TerminalScreen, TheNoticeFollowsInTheTerminalsCharacterSet) {
  const auto video = PatternedScreen();
  const char notice[] = "\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7 /S6\n";  // 切れています /S6
  // With utf8 set the Shift_JIS notice must arrive converted, without it byte for byte, and a null
  // notice adds nothing. The odd side 29 checks that the text starts cleanly behind a half-filled
  // last row.
  const struct {
    int utf8;
    const char* text;
    std::string rest;
  } cases[] = {{1, notice, "切れています /S6\n"}, {0, notice, notice}, {1, nullptr, ""}};
  for (const auto& c : cases) {
    const TerminalPicture picture = ParseTerminalPicture(Drawn(*video, 29, 0, c.utf8, c.text));
    ASSERT_TRUE(picture.wellFormed) << picture.error;
    EXPECT_EQ(picture.rows.size(), 29u);
    EXPECT_EQ(picture.rest, c.rest) << c.utf8;
  }
}

}  // namespace
}  // namespace tarvo
