// The screen step: on a machine of test doubles, the drawn square is shown
// after drawing and before the key wait, with a notice when the screen cuts
// it; the real executable on a pseudo-terminal shows the symbol, read back
// cell by cell, and prints its messages in the terminal's character set.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/messages.h"
#include "app/screen_cut_notice.h"
#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "tests/support/built_locales.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/qr_decoders.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_picture.h"

namespace tarvo {
namespace {

using test::RecordingConsole;
using test::RecordingScreenView;
using test::TerminalOptions;
using test::TerminalPicture;
using test::TerminalSession;

std::string CutNotice(UserLanguage language, int moduleSize) {
  char notice[200];
  std::snprintf(notice, sizeof notice, PalmtopScreenCutNoticeIn(language), moduleSize);
  return notice;
}

std::string Cp932Notice(int moduleSize) { return CutNotice(UserLanguage::Japanese, moduleSize); }

TEST(ScreenStep, ShowsTheDrawnSquareBeforeTheKeyWait) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int16_t side;
    int16_t moduleSize;
    std::optional<std::string> notice;
  } cases[] = {
      {"Version1", {"/ITabc"}, 116, 4, std::nullopt},
      {"Fits", {"/ITabc", "/V3", "/S5"}, 185, 5, std::nullopt},
      {"ThreeRowsTooTall", {"/ITabc", "/S7"}, 203, 7, Cp932Notice(6)},
      {"FarTooLarge", {"/ITabc", "/S20"}, 580, 20, Cp932Notice(6)},
      {"Version10", {"/ITabc", "/V10"}, 260, 4, Cp932Notice(3)},
      {"Version38", {"/ITabc", "/V38", "/S2"}, 354, 2, Cp932Notice(1)},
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
    EXPECT_EQ(screen.shows[0].moduleSize, c.moduleSize) << c.name;
    EXPECT_EQ(screen.shows[0].notice, c.notice) << c.name;
    EXPECT_EQ(screen.shows[0].terminalTooSmall, std::string(NoticeTerminalTooSmall)) << c.name;
    EXPECT_EQ(screen.shows[0].keyPrompt, std::string(PromptKeyEndsRun)) << c.name;
    EXPECT_EQ(screen.shows[0].noTerminal, std::string(NoticeNoTerminal)) << c.name;
    EXPECT_EQ(screen.shows[0].keyWaitsBefore, 0) << c.name;
    // The quiet zone was drawn (light pixels set their bits) before it was
    // shown, and the drawn square reaches its last pixel, past the screen's
    // edges too.
    EXPECT_EQ(screen.shows[0].firstVideoByte, 0xFF) << c.name;
    EXPECT_EQ(screen.shows[0].lastSquarePixel, 1) << c.name;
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

const char Utf8Prompt[] = "何かキーを押すと終了します。\n";
const char Utf8CutNotice[] = "パームトップの画面640x200では画像が切れます。/S6以下なら全体が収まります。\n";

// Code-page-932 text as a terminal of an 8-bit character set shows it: each
// byte from 80h below firstShown as text ("\x83").
std::string Escaped(const std::string& text, int firstShown) {
  std::string shown;
  for (const char byte : text) {
    const int value = static_cast<unsigned char>(byte);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", value);
    shown += value >= 0x80 && value < firstShown ? std::string(escaped) : std::string(1, byte);
  }
  return shown;
}

bool HasC1Control(const std::string& bytes) {
  for (const char byte : bytes) {
    const int value = static_cast<unsigned char>(byte);
    if (value >= 0x80 && value <= 0x9f) return true;
  }
  return false;
}

struct PictureCase {
  const char* name;
  std::vector<std::string> args;
  int16_t moduleSize;
  int reverse;
  unsigned short columns;
  unsigned short rows;
  const char* locale;
  int factor;  // screen pixels per picture pixel
  size_t width;
  size_t height;
  std::string rest;  // what follows the picture
  bool decodable;
  bool halfBlocks;  // the cells: half blocks on UTF-8, else spaces
};

TEST(TerminalPictureRun, TheSymbolIsShownOnTheTerminalAndNothingOnStandardOutput) {
  const std::string program = test::TarvoExecutable();
  ASSERT_FALSE(program.empty()) << "TARVO_EXECUTABLE must name the built tarvo";
  auto enc = std::make_unique<QrEncoder>();
  ASSERT_EQ(EncodeSymbol(*enc, 1, 0, 1, -1, reinterpret_cast<const uint8_t*>("Hello"), 5), 1);
  const std::string prompt = PromptKeyEndsRun;
  const std::string englishPrompt = InLanguage(UserLanguage::English, PromptKeyEndsRun);
  test::BuiltLocales locales;
  const bool shiftJis = locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS");
  const bool iso8859 = locales.Build("en_US.ISO-8859-1", "en_US", "ISO-8859-1");

  // Where the character set has no half block, a pixel is two spaces, one row high.
  const PictureCase cases[] = {
      {"Hello", {"/ITHello"}, 4, 0, 200, 60, "C.UTF-8", 1, 116, 116, Utf8Prompt, true, true},
      {"OddSide", {"/ITHello", "/S3"}, 3, 0, 200, 60, "C.UTF-8", 1, 87, 87, Utf8Prompt, true, true},
      {"Reversed", {"/ITHello", "/R"}, 4, 1, 200, 60, "C.UTF-8", 1, 116, 116, Utf8Prompt, false, true},
      {"HalvedForANarrowTerminal", {"/ITHello"}, 4, 0, 80, 60, "C.UTF-8", 2, 58, 58, Utf8Prompt, true, true},
      {"ThirdForALowTerminal", {"/ITHello", "/S3"}, 3, 0, 200, 40, "C.UTF-8", 3, 29, 29, Utf8Prompt, true, true},
      {"CutWithUtf8Notice", {"/ITHello", "/S7"}, 7, 0, 250, 110, "C.UTF-8", 1, 203, 203,
       Utf8CutNotice + std::string(Utf8Prompt), true, true},
      {"CutReducedForTheTerminal", {"/ITHello", "/S7"}, 7, 0, 250, 60, "C.UTF-8", 7, 29, 29,
       Utf8CutNotice + std::string(Utf8Prompt), true, true},
      {"ShiftJisSpaces", {"/ITHello", "/S2"}, 2, 0, 200, 60, "ja_JP.SJIS", 1, 58, 58, prompt, true, false},
      {"ShiftJisCutNotice", {"/ITHello", "/S7"}, 7, 0, 250, 110, "ja_JP.SJIS", 7, 29, 29, Cp932Notice(6) + prompt,
       true, false},
      {"ShiftJisCutReversed", {"/ITHello", "/S7", "/R"}, 7, 1, 250, 110, "ja_JP.SJIS", 7, 29, 29,
       Cp932Notice(6) + prompt, false, false},
      // The C locale reads English; bytes from 80h would be C1 controls.
      {"CLocaleSpaces", {"/ITHello"}, 4, 0, 200, 60, "C", 2, 58, 58, englishPrompt, true, false},
      // Japanese for a pipe's reader, escaped on the 8-bit terminal.
      {"Iso8859Escaped", {"/ITHello"}, 4, 0, 240, 120, "en_US.ISO-8859-1", 1, 116, 116, Escaped(prompt, 0xa0), true,
       false},
      {"Iso8859CutEscaped", {"/ITHello", "/S7"}, 7, 0, 250, 110, "en_US.ISO-8859-1", 7, 29, 29,
       Escaped(Cp932Notice(6) + prompt, 0xa0), true, false},
  };
  for (const PictureCase& c : cases) {
    const std::string locale = c.locale;
    if ((locale == "ja_JP.SJIS" && !shiftJis) || (locale == "en_US.ISO-8859-1" && !iso8859)) continue;  // skipped below
    TerminalSession terminal;
    TerminalOptions options;
    options.columns = c.columns;
    options.rows = c.rows;
    options.environment = {"LANGUAGE=ja", "LC_ALL=" + locale, "LOCPATH=" + locales.Path()};
    std::vector<std::string> args = c.args;
    args.push_back("/OC");
    ASSERT_TRUE(terminal.Start(program, args, options)) << c.name;
    ASSERT_TRUE(terminal.WaitForRawMode()) << c.name;
    ASSERT_TRUE(terminal.Type("\x1b[A")) << c.name;
    ASSERT_TRUE(terminal.WaitForExit()) << c.name;
    EXPECT_EQ(terminal.exitStatus, 0) << c.name;
    EXPECT_EQ(terminal.StandardOutput(), "") << c.name;
    EXPECT_EQ(terminal.StandardError(), "") << c.name;

    const TerminalPicture picture = test::ParseTerminalPicture(terminal.TerminalOutput());
    ASSERT_TRUE(picture.wellFormed) << c.name << ": " << picture.error;
    EXPECT_EQ(picture.halfBlocks, c.halfBlocks) << c.name;
    EXPECT_EQ(picture.rest, c.rest) << c.name;
    if (locale == "C" || locale == "en_US.ISO-8859-1") {
      EXPECT_FALSE(HasC1Control(terminal.TerminalOutput())) << c.name;
    }
    ASSERT_EQ(picture.rows.size(), c.height) << c.name;
    for (size_t y = 0; y < c.height; ++y) {
      ASSERT_EQ(picture.rows[y].size(), c.width) << c.name;
      for (size_t x = 0; x < c.width; ++x) {
        const int light = IsDarkPixel(*enc, c.moduleSize, static_cast<int16_t>(c.factor * static_cast<int>(x)),
                                      static_cast<int16_t>(c.factor * static_cast<int>(y)))
                              ? 0
                              : 1;
        ASSERT_EQ(picture.rows[y][x], light ^ c.reverse) << c.name << " at " << x << "," << y;
      }
    }
    if (c.decodable) {
      const test::DecodedSymbol d = test::DecodeWithZxing(test::PictureImage(picture), c.moduleSize / c.factor);
      EXPECT_TRUE(d.decoded) << c.name << ": " << d.error;
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "Hello") << c.name;
    }
  }
  if (!shiftJis || !iso8859) GTEST_SKIP() << "localedef cannot build the Shift_JIS or the ISO-8859-1 locale here";
}

// What a terminal of 80 by 24 to 300 by 110 cells shows for each module size
// at versions 1 and 10, read back cell by cell: a picture that fits and
// scans, whole even where the palmtop's 640 by 200 screen would cut it (the
// notice then says so), or the notice of the terminal the picture needs.
enum class Shows { Picture, TerminalTooSmall };

struct FitCase {
  unsigned short columns;
  unsigned short rows;
  int16_t version;
  int16_t moduleSize;
  Shows shows;
  int factor;       // for a picture
  int noticeValue;  // for a square the palmtop's screen cuts: the largest /S that fits it; else 0
  int neededColumns;
  int neededRows;
};

const FitCase FitCases[] = {
    {80, 24, 1, 1, Shows::Picture, 1, 0, 0, 0},
    {80, 24, 1, 2, Shows::Picture, 2, 0, 0, 0},
    {80, 24, 1, 4, Shows::Picture, 4, 0, 0, 0},
    {80, 24, 1, 8, Shows::Picture, 8, 6, 0, 0},
    {80, 24, 10, 1, Shows::TerminalTooSmall, 0, 0, 65, 35},
    {80, 24, 10, 2, Shows::TerminalTooSmall, 0, 0, 65, 35},
    {80, 24, 10, 4, Shows::TerminalTooSmall, 0, 3, 65, 36},
    {80, 24, 10, 8, Shows::TerminalTooSmall, 0, 3, 65, 36},
    {200, 60, 1, 1, Shows::Picture, 1, 0, 0, 0},
    {200, 60, 1, 2, Shows::Picture, 1, 0, 0, 0},
    {200, 60, 1, 4, Shows::Picture, 1, 0, 0, 0},
    {200, 60, 1, 8, Shows::Picture, 4, 6, 0, 0},
    {200, 60, 10, 1, Shows::Picture, 1, 0, 0, 0},
    {200, 60, 10, 2, Shows::Picture, 2, 0, 0, 0},
    {200, 60, 10, 4, Shows::Picture, 4, 3, 0, 0},
    {200, 60, 10, 8, Shows::Picture, 8, 3, 0, 0},
    {200, 70, 10, 4, Shows::Picture, 2, 3, 0, 0},
    {300, 110, 10, 4, Shows::Picture, 2, 3, 0, 0},
};

TEST(TerminalPictureRun, ThePictureFitsTheTerminalAndScans) {
  const std::string program = test::TarvoExecutable();
  ASSERT_FALSE(program.empty()) << "TARVO_EXECUTABLE must name the built tarvo";
  const std::string prompt = InLanguage(UserLanguage::English, PromptKeyEndsRun);
  for (const FitCase& c : FitCases) {
    const std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " /V" +
                             std::to_string(c.version) + " /S" + std::to_string(c.moduleSize);
    TerminalSession terminal;
    TerminalOptions options;
    options.columns = c.columns;
    options.rows = c.rows;
    options.environment = {"LANGUAGE=", "LC_ALL=C.UTF-8"};
    const std::vector<std::string> args = {"/ITHello", "/V" + std::to_string(c.version),
                                           "/S" + std::to_string(c.moduleSize), "/OC"};
    ASSERT_TRUE(terminal.Start(program, args, options)) << name;
    ASSERT_TRUE(terminal.WaitForRawMode()) << name;
    ASSERT_TRUE(terminal.Type("k")) << name;
    ASSERT_TRUE(terminal.WaitForExit()) << name;
    EXPECT_EQ(terminal.exitStatus, 0) << name;
    EXPECT_EQ(terminal.StandardOutput(), "") << name;

    const TerminalPicture picture = test::ParseTerminalPicture(terminal.TerminalOutput());
    ASSERT_TRUE(picture.wellFormed) << name << ": " << picture.error;
    const std::string cutNotice = c.noticeValue > 0 ? CutNotice(UserLanguage::English, c.noticeValue) : "";
    if (c.shows == Shows::TerminalTooSmall) {
      EXPECT_TRUE(picture.rows.empty()) << name << ": a picture that does not fit";
      char notice[300];
      std::snprintf(notice, sizeof notice, InLanguage(UserLanguage::English, NoticeTerminalTooSmall), c.neededColumns,
                    c.neededRows);
      EXPECT_EQ(picture.rest, notice + cutNotice + prompt) << name;
      continue;
    }
    EXPECT_EQ(picture.rest, cutNotice + prompt) << name;
    const int modules = 4 * c.version + 17 + 8;
    const int viewModuleSize = c.moduleSize / c.factor;
    ASSERT_EQ(picture.rows.size(), static_cast<size_t>(modules * viewModuleSize)) << name;
    ASSERT_EQ(picture.rows.front().size(), static_cast<size_t>(modules * viewModuleSize)) << name;
    // The picture, its texts and the cursor's line below fit the window.
    const size_t textLines = c.noticeValue > 0 ? 3 : 2;
    EXPECT_LE(picture.rows.front().size(), c.columns) << name;
    EXPECT_LE((picture.rows.size() + 1) / 2 + textLines, c.rows) << name;
    const int scale = 3;
    const test::DecodedSymbol d = test::DecodeWithZxing(test::PictureImage(picture, scale), viewModuleSize * scale);
    EXPECT_TRUE(d.decoded) << name << ": " << d.error;
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "Hello") << name;
    EXPECT_EQ(d.sideModules, 4 * c.version + 17) << name;
  }
}

// The usage as the terminal shows it, standard output being the terminal.
// localePath: the folder of locales the system lacks, or empty.
std::string UsageOnTerminal(const char* locale, const std::string& localePath = "") {
  TerminalSession terminal;
  TerminalOptions options;
  options.standardOutputToPipe = false;
  options.environment = {"LANGUAGE=ja", std::string("LC_ALL=") + locale, "LOCPATH=" + localePath};
  EXPECT_TRUE(terminal.Start(test::TarvoExecutable(), {}, options));
  EXPECT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.exitStatus, 1);
  return terminal.TerminalOutput();
}

std::string UsageBytes() {
  std::string all;
  for (const char* line : UsageLines) all += line;
  return all + MessageMissingParameters;
}

TEST(Utf8Console, AUtf8TerminalReadsTheMessagesAsUtf8) {
  const test::ProcessResult oracle = [] {
    test::ProcessOptions options;
    options.standardInput = UsageBytes();
    return test::RunProcess("iconv", {"-f", "CP932", "-t", "UTF-8"}, options);
  }();
  ASSERT_EQ(oracle.exitStatus, 0) << oracle.standardError;
  ASSERT_NE(oracle.standardOutput.find("パラメータNG。入力、出力指定不足。"), std::string::npos);
  // On a terminal the message's line is ended.
  EXPECT_EQ(UsageOnTerminal("C.UTF-8"), oracle.standardOutput + "\n");
}

TEST(Utf8Console, AnotherCharacterSetOrAPipeGetsTheBytesUnchanged) {
  test::BuiltLocales locales;
  if (locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS")) {
    EXPECT_EQ(UsageOnTerminal("ja_JP.SJIS", locales.Path()), UsageBytes() + "\n");
  }
  test::ScopedEnvironment environment;
  environment.Set("LC_ALL", "C.UTF-8");
  environment.Set("LANGUAGE", "ja");
  const test::ProcessResult piped = test::RunTarvo({});
  EXPECT_EQ(piped.exitStatus, 1);
  EXPECT_EQ(piped.standardOutput, UsageBytes());
}

// A name's bytes on a terminal: what the locale's character set does not make
// a printable character is shown as text (byte 9Bh is a CSI on a terminal
// that is not UTF-8); a pipe gets the bytes as they are.
TEST(TerminalUserBytes, ANameShowsAsTheLocalesCharacterSetReadsIt) {
  test::BuiltLocales locales;
  const bool shiftJis = locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS");
  const struct {
    const char* name;
    const char* locale;  // "": no locale variable set
    std::string file;
    std::string shown;
  } cases[] = {
      {"CLocale", "C", "a\x9b" "2J\x9b" "1;31mX", "a\\x9b2J\\x9b1;31mX"},
      {"NoLocale", "", "a\x9b" "2J\xe9", "a\\x9b2J\\xe9"},
      {"Utf8", "C.UTF-8", "a\x9b" "2J\xc2\x9b" "1mX\xc3\xa9\xe6\xbc", "a\\x9b2J\\xc2\\x9b1mX\xc3\xa9\\xe6\\xbc"},
      {"ShiftJis", "ja_JP.SJIS", "\x8a\xbf\x9b" "2J\x83\x5c\xb1\xa0", "\x8a\xbf\\x9b2J\x83\x5c\xb1\\xa0"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "ShiftJis" && !shiftJis) continue;  // skipped below
    for (const bool toTerminal : {true, false}) {
      const std::string name = std::string(c.name) + (toTerminal ? " terminal" : " pipe");
      TerminalSession terminal;
      TerminalOptions options;
      options.standardOutputToPipe = !toTerminal;
      options.environment = {"LOCPATH=" + locales.Path(), "LANGUAGE=", "LC_MESSAGES=", "LC_CTYPE=", "LANG=",
                             std::string("LC_ALL=") + c.locale};
      ASSERT_TRUE(terminal.Start(test::TarvoExecutable(), {"/IF" + c.file, "/OFx.bmp"}, options)) << name;
      ASSERT_TRUE(terminal.WaitForExit()) << name;
      EXPECT_EQ(terminal.exitStatus, 2) << name;
      const std::string& output = toTerminal ? terminal.TerminalOutput() : terminal.StandardOutput();
      const std::string expected = "Can't open " + (toTerminal ? c.shown : c.file) + " \n";
      EXPECT_NE(output.find(expected), std::string::npos) << name << ": " << output;
    }
  }
  if (!shiftJis) GTEST_SKIP() << "localedef cannot build a Shift_JIS locale here";
}

// A BMP or PNG file's bytes would drive a terminal (a BEL, escapes): a name
// that leads to one is refused, before anything is written, with the way to
// see the symbol there and to take the bytes elsewhere. A pipe takes them,
// and an SVG file and the half-block text are text, which a terminal may show.
TEST(ImageOnTerminal, BinaryImageBytesAreRefusedAndTextMayGo) {
  test::TempDir dir;
  ASSERT_EQ(symlink("/dev/stdout", dir.Path("t.svg").c_str()), 0);
  ASSERT_EQ(symlink("/dev/stdout", dir.Path("t.png").c_str()), 0);
  ASSERT_EQ(symlink("/dev/stdout", dir.Path("t.txt").c_str()), 0);
  const std::string refused = std::string(DiagnosticBitmapError) +
                              "Image bytes are not written to a terminal: /OC shows the symbol there; a pipe or a "
                              "file takes the bytes\n";
  const struct {
    const char* name;
    std::string output;  // /OF's name
    bool toPipe;
    int exitStatus;
    std::string shownStart;  // how the terminal's output begins
    std::string pipedStart;  // how the piped standard output begins
  } cases[] = {
      {"StandardOutputOnTheTerminal", "/dev/stdout", false, 3, refused, ""},
      {"TheControllingTerminal", "/dev/tty", true, 3, "", ""},
      {"AFileDescriptorName", "/dev/fd/1", false, 3, refused, ""},
      {"APngLinkToTheTerminal", dir.Path("t.png"), false, 3, refused, ""},
      {"StandardOutputToAPipe", "/dev/stdout", true, 0, "", "BM"},
      {"AnSvgLinkToTheTerminal", dir.Path("t.svg"), false, 0, "<svg ", ""},
      // The half-block text starts with its quiet zone: a line of 29 spaces.
      {"ATextLinkToTheTerminal", dir.Path("t.txt"), false, 0, std::string(29, ' ') + "\n", ""},
  };
  for (const auto& c : cases) {
    TerminalSession terminal;
    test::TerminalOptions options;
    options.standardOutputToPipe = c.toPipe;
    options.environment = {"LANGUAGE=", "LC_MESSAGES=", "LANG=", "LC_ALL=C"};
    ASSERT_TRUE(terminal.Start(test::TarvoExecutable(), {"/ITabc", "/OF" + c.output}, options)) << c.name;
    ASSERT_TRUE(terminal.WaitForExit()) << c.name;
    EXPECT_EQ(terminal.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(terminal.TerminalOutput().compare(0, c.shownStart.size(), c.shownStart), 0)
        << c.name << ": " << terminal.TerminalOutput();
    EXPECT_EQ(terminal.StandardOutput().compare(0, c.pipedStart.size(), c.pipedStart), 0) << c.name;
    if (c.exitStatus == 3) {
      EXPECT_EQ(terminal.TerminalOutput().find("BM"), std::string::npos) << c.name;
      EXPECT_NE((terminal.TerminalOutput() + terminal.StandardOutput()).find("/OC shows the symbol"), std::string::npos)
          << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvo
