// The real executable takes its text from a real desktop clipboard: an X
// server of the test's own, texts put there with xclip, symbols read back with
// ZXingReader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ProcessResult;
using test::RunTarvo;

// A display of its own with the run's environment pointing at it.
class DesktopClipboardRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!display_.Start(why)) GTEST_SKIP() << "no X server for the desktop clipboard: " << why;
    environment_.Set("DISPLAY", display_.Name());
    environment_.Clear("WAYLAND_DISPLAY");
  }

  test::VirtualDisplay display_;
  test::ScopedEnvironment environment_;
  test::TempDir dir_;
};

TEST_F(DesktopClipboardRun, ACopiedTextBecomesTheSymbol) {
  const struct {
    const char* name;
    std::string clipboard;  // UTF-8, as the desktop holds it
    std::string text;       // what /IB encodes
    std::string lines;      // what /IG encodes
  } cases[] = {
      {"Url", "https://example.com/tarvo?q=1", "https://example.com/tarvo?q=1", "https://example.com/tarvo?q=1"},
      {"TwoLines", "first line\nsecond line", "first line", "first line\r\nsecond line"},
      // 漢字テキスト in code page 932, stored in kanji mode
      {"Japanese", "漢字テキスト", "\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67",
       "\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(display_.SetClipboard(c.clipboard)) << c.name;
    for (const char* option : {"/IB", "/IG"}) {
      const std::string bmp = dir_.Path(std::string(c.name) + option[2] + ".bmp");
      const ProcessResult r = RunTarvo({option, "/OF" + bmp});
      EXPECT_EQ(r.exitStatus, 0) << c.name << option;
      EXPECT_EQ(r.standardOutput, "") << c.name << option;
      const auto decoded = test::DecodeWithZxingReader(bmp);
      ASSERT_TRUE(decoded.has_value()) << c.name << option;
      EXPECT_EQ(decoded->bytes, option[2] == 'B' ? c.text : c.lines) << c.name << option;
    }
  }
}

// Hotkey launchers may start the run with SIGCHLD ignored; the clipboard is
// read all the same.
TEST_F(DesktopClipboardRun, ARunStartedWithChildSignalsIgnoredReadsTheClipboard) {
  ASSERT_TRUE(display_.SetClipboard("copied text"));
  const std::string bmp = dir_.Path("ignored.bmp");
  const ProcessResult r =
      test::RunProcess("env", {"--ignore-signal=CHLD", test::TarvoExecutable(), "/IB", "/OF" + bmp});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.standardOutput, "");
  const auto decoded = test::DecodeWithZxingReader(bmp);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, "copied text");
}

TEST_F(DesktopClipboardRun, ATextLongerThanTheClipboardBufferIsRefused) {
  ASSERT_TRUE(display_.SetClipboard(std::string(3000, 'a')));
  const std::string refusal = std::string(MessageClipboardOver) + MessageMissingInputOrOutput;
  const std::vector<std::vector<std::string>> runs = {
      {"/IB"}, {"/IG"}, {"/KA", "/IB"}, {"/KD", "/IG"}};
  for (std::vector<std::string> args : runs) {
    const std::string bmp = dir_.Path("long.bmp");
    args.push_back("/OF" + bmp);
    const ProcessResult r = RunTarvo(args);
    EXPECT_EQ(r.exitStatus, 1) << args[0];
    EXPECT_EQ(r.standardOutput, refusal) << args[0];
    EXPECT_FALSE(PathExists(bmp)) << args[0];
  }
}

}  // namespace
}  // namespace tarvo
