// The screen step of a run on a machine of test doubles: the drawn square is
// shown after drawing and before the key wait, with a notice when the screen
// cuts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/messages.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"

namespace tarvo {
namespace {

using test::RecordingConsole;
using test::RecordingScreenView;

std::string CutNotice(int moduleSize) {
  char notice[200];
  std::snprintf(notice, sizeof notice, NoticeScreenCut, moduleSize);
  return notice;
}

TEST(ScreenStep, ShowsTheDrawnSquareBeforeTheKeyWait) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int16_t side;
    std::optional<std::string> notice;
  } cases[] = {
      {"Version1", {"/ITabc"}, 116, std::nullopt},
      {"Fits", {"/ITabc", "/V3", "/S5"}, 185, std::nullopt},
      {"ThreeRowsTooTall", {"/ITabc", "/S7"}, 203, CutNotice(6)},
      {"FarTooLarge", {"/ITabc", "/S20"}, 580, CutNotice(6)},
      {"Version10", {"/ITabc", "/V10"}, 260, CutNotice(3)},
      {"Version38", {"/ITabc", "/V38", "/S2"}, 354, CutNotice(1)},
  };
  for (const auto& c : cases) {
    auto run = std::make_unique<RunRecord>();
    auto video = std::make_unique<VideoMemory>();
    RecordingConsole console;
    RecordingScreenView screen(console);
    std::vector<const char*> argv{"tarvo", "/OC"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const Machine machine{console, *video, AbsentSystemManager(), screen};
    EXPECT_EQ(RunDriver(*run, machine, static_cast<int>(argv.size()), argv.data()), 0) << c.name;
    EXPECT_EQ(console.output, "") << c.name;
    EXPECT_EQ(console.keyWaits, 1) << c.name;
    ASSERT_EQ(screen.shows.size(), 1u) << c.name;
    EXPECT_EQ(screen.shows[0].sidePixels, c.side) << c.name;
    EXPECT_EQ(screen.shows[0].notice, c.notice) << c.name;
    EXPECT_EQ(screen.shows[0].keyWaitsBefore, 0) << c.name;
    // The quiet zone was drawn (light pixels set their bits) before it was shown.
    EXPECT_EQ(screen.shows[0].firstVideoByte, 0xFF) << c.name;
  }
}

TEST(ScreenStep, NothingIsShownWithoutTheScreenOutput) {
  auto run = std::make_unique<RunRecord>();
  auto video = std::make_unique<VideoMemory>();
  RecordingConsole console;
  RecordingScreenView screen(console);
  const char* const argv[] = {"tarvo", "/ITabc"};
  const Machine machine{console, *video, AbsentSystemManager(), screen};
  EXPECT_EQ(RunDriver(*run, machine, 2, argv), 1);
  EXPECT_TRUE(screen.shows.empty());
}

}  // namespace
}  // namespace tarvo
