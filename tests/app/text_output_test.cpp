// Text files written by the real executable: read back module for module,
// and shown in a real terminal (xterm on an X display of its own), where
// zbarimg and ZXingReader read the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/half_block_text.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_window.h"
#include "tests/support/virtual_display.h"

namespace tarvo {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::ReadFileBytes;
using test::TempDir;

constexpr auto ScreenPatience = std::chrono::seconds(20);

// Writes the text of args under name; true when the run succeeded quietly.
bool WriteText(const TempDir& dir, std::vector<std::string> args, const std::string& name) {
  args.push_back("/OF" + name);
  ProcessOptions options;
  options.workingDirectory = dir.Path();
  const ProcessResult r = test::RunTarvo(args, options);
  EXPECT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
  EXPECT_EQ(r.exitStatus, 0) << name << ": " << r.standardOutput;
  EXPECT_EQ(r.standardOutput, "") << name;
  EXPECT_EQ(r.standardError, "") << name;
  return r.exitStatus == 0;
}

std::unique_ptr<QrEncoder> Encoded(const std::string& text, int16_t version) {
  auto enc = std::make_unique<QrEncoder>();
  EXPECT_EQ(EncodeSymbol(*enc, 1, version, 1, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            1);
  return enc;
}

// The name's extension in any case chooses text; the module size does not
// scale it; reversed, the light modules and the quiet zone are inked.
TEST(TextFileRun, TheTextRebuildsTheSymbolOfTheRun) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int16_t version;
    int reverse;
  } cases[] = {
      {"qr.txt", {"/ITHello"}, 0, 0},
      {"QR.TXT", {"/ITHello", "/R"}, 0, 1},
      {"v10.Txt", {"/ITHello", "/V10", "/S7"}, 10, 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteText(dir, c.args, c.name));
    const auto enc = Encoded("Hello", c.version);
    const test::HalfBlockText text = test::ParseHalfBlockText(ReadFileBytes(dir.Path(c.name)));
    ASSERT_TRUE(text.wellFormed) << text.error;
    const int image = enc->m_nSideModules + 2 * QuietZoneModules;
    ASSERT_EQ(text.ink.size(), static_cast<size_t>(image + 1));
    for (int y = 0; y < image; ++y) {
      ASSERT_EQ(text.ink[static_cast<size_t>(y)].size(), static_cast<size_t>(image));
      for (int x = 0; x < image; ++x) {
        const int dark = IsDarkPixel(*enc, 1, static_cast<int16_t>(x), static_cast<int16_t>(y));
        ASSERT_EQ(text.ink[static_cast<size_t>(y)][static_cast<size_t>(x)], dark ^ c.reverse) << x << ", " << y;
      }
    }
  }
}

// The file as a person sees it: in a terminal of dark text on a light
// background, and reversed (/R) in one of light text on a dark background.
TEST(TextFileRun, TheTextScansInARealTerminal) {
  test::VirtualDisplay display;
  std::string why;
  ASSERT_TRUE(display.Start(why, "800x600x24")) << why;
  const std::string message = "https://example.com/tarvo/half-blocks";
  const struct {
    const char* name;
    std::vector<std::string> args;
    test::TerminalColours colours;
  } cases[] = {
      {"dark-on-light.txt", {"/IT" + message}, {"black", "white"}},
      {"light-on-dark.txt", {"/IT" + message, "/R"}, {"white", "black"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteText(dir, c.args, c.name));
    test::TerminalWindow window;
    ASSERT_TRUE(window.Start(display.Name(), dir.Path(c.name), c.colours, 60, 30));
    // The window draws the text some time after it starts: the screen is
    // taken again until a decoder reads it.
    const std::string shot = dir.Path("screen.png");
    std::optional<test::ZxingResult> zxing;
    const auto deadline = std::chrono::steady_clock::now() + ScreenPatience;
    while (!zxing && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (test::CaptureScreen(display.Name(), shot)) zxing = test::DecodeWithZxingReader(shot);
    }
    ASSERT_TRUE(zxing.has_value()) << "ZXingReader found no symbol on the screen";
    EXPECT_EQ(zxing->bytes, message);
    EXPECT_EQ(test::DecodeWithZbarimg(shot).value_or("<none>"), message);
  }
}

}  // namespace
}  // namespace tarvo
