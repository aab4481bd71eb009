// Runs of the driver that take their text from the clipboard, over a scripted
// System Manager: what the service is asked, what is printed, the result and
// the symbol made.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/messages.h"
#include "tests/support/qr_decoders.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/scripted_system_manager.h"

namespace tarvo {
namespace {

using test::RecordingConsole;
using test::RecordingScreenView;
using test::ScriptedSystemManager;

// One run on a machine of test doubles; the screen is the output.
struct ClipboardRun : ::testing::Test {
  std::unique_ptr<RunRecord> run = std::make_unique<RunRecord>();
  std::unique_ptr<VideoMemory> video = std::make_unique<VideoMemory>();
  RecordingConsole console;
  ScriptedSystemManager manager;
  // Keeps a reference to console, so console has to be declared above it: members are built in the
  // order of their declaration.
  RecordingScreenView screen{console};

  // Puts the program name in front as argv[0] and adds two options to those of the case. /OC sends
  // the symbol to the screen double, so no output file is needed. /L0 is the error correction
  // level with the most room: version 38 holds 2699 bytes there, so the 2048-byte texts of the
  // cases fit.
  int16_t Run(std::vector<std::string> args) {
    args.insert(args.begin(), "tarvo");
    args.push_back("/OC");
    args.push_back("/L0");
    std::vector<const char*> argv;
    // argv points into the strings of args, so args must have its final size before this loop; a
    // later insertion could move them.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const Machine machine{console, *video, manager, screen};
    return RunDriver(*run, machine, static_cast<int>(argv.size()), argv.data());
  }
  // The text of the symbol the run made, read by an independent decoder.
  std::string Symbol() const {
    const test::DecodedSymbol d = test::DecodeWithZxing(test::RenderMatrixToPixels(run->encoder, 2), 2);
    // A non-fatal check, because ASSERT_TRUE returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(d.decoded) << d.error;
    return std::string(d.bytes.begin(), d.bytes.end());
  }
};

const std::string Missing02 = MessageMissingInputOrOutput;
const std::string Over = MessageClipboardOver;

struct ClipboardRunCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> representations;
  // 0 lets the open succeed; the cases use 0x12 for a failure.
  uint16_t openResult;
  std::string output;
  int16_t result;
  // No value means that the run must show nothing on the screen.
  std::optional<std::string> symbol;
};

void PrintTo(const ClipboardRunCase& c, std::ostream* os) { *os << c.name; }

// Adds WithParamInterface to the fixture instead of using TestWithParam, which would bring in a
// second ::testing::Test.
class ClipboardRuns : public ClipboardRun, public ::testing::WithParamInterface<ClipboardRunCase> {};

TEST_P(ClipboardRuns, PrintAndEndAsSpecified) {
  const ClipboardRunCase& c = GetParam();
  manager.nOpenResult = c.openResult;
  manager.representations = c.representations;
  EXPECT_EQ(Run(c.args), c.result);
  EXPECT_EQ(console.output, c.output);
  EXPECT_EQ(screen.shows.size(), c.symbol ? 1u : 0u);
  if (c.symbol) {
    EXPECT_EQ(Symbol(), *c.symbol);
  }
}

// The longest text that is accepted without a tag; with one byte more the run is refused.
const std::string Q2046(2046, 'q');

// Two limits meet here. The reported length may be 2046 at most: 2047 is refused even without a
// tag. The finished text, tag included, may be 2048 at most. /KD adds 21 bytes before the body and
// 2 after it, so 2025 + 23 = 2048 fits and 2026 does not; /KA adds 13, so 2035 fits and 2036 does
// not. With /KA and /IG each line break byte becomes one space, so "\r\n" gives two. A failed open
// or an empty text is an error only without a tag; with one, the empty tag is encoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardRuns,
    ::testing::Values(
        ClipboardRunCase{"OpenFails", {"/IB"}, {{"TEXT", "abc"}}, 0x12, Missing02, 1, std::nullopt},
        ClipboardRunCase{"OpenFailsWithTagGivesTheTag", {"/KD", "/IB"}, {{"TEXT", "abc"}}, 0x12, "", 0,
                         "MATMSG:TO:;SUB:;BODY:;;"},
        ClipboardRunCase{"LookupFails", {"/IB"}, {{"GLEDBIN", "abc"}}, 0, "index NG \n" + Missing02, 1,
                         std::nullopt},
        ClipboardRunCase{"GledbinLookupFails", {"/IG"}, {{"TEXT", "abc"}}, 0, "index NG \n" + Missing02, 1,
                         std::nullopt},
        ClipboardRunCase{"Empty", {"/IB"}, {{"TEXT", ""}}, 0, Missing02, 1, std::nullopt},
        ClipboardRunCase{"EmptyWithTag", {"/KA", "/IB"}, {{"TEXT", ""}}, 0, "", 0, "MAILTO:\nBODY:"},
        ClipboardRunCase{"TextReadsOnlyText", {"/IB"}, {{"TEXT", "one"}, {"GLEDBIN", "two"}}, 0, "", 0, "one"},
        ClipboardRunCase{"GledbinReadsOnlyGledbin", {"/IG"}, {{"TEXT", "one"}, {"GLEDBIN", "two"}}, 0, "", 0,
                         "two"},
        ClipboardRunCase{"LargestFits", {"/IB"}, {{"TEXT", Q2046}}, 0, "", 0, Q2046},
        ClipboardRunCase{"Reported2047", {"/IB"}, {{"TEXT", std::string(2047, 'q')}}, 0, Over + Missing02, 1,
                         std::nullopt},
        ClipboardRunCase{"Reported2047Au", {"/KA", "/IB"}, {{"TEXT", std::string(2047, 'q')}}, 0, Over + Missing02,
                         1, std::nullopt},
        ClipboardRunCase{"Reported2047Docomo", {"/KD", "/IG"}, {{"GLEDBIN", std::string(2047, 'q')}}, 0,
                         Over + Missing02, 1, std::nullopt},
        ClipboardRunCase{"Reported5000", {"/IG"}, {{"GLEDBIN", std::string(5000, 'q')}}, 0, Over + Missing02, 1,
                         std::nullopt},
        ClipboardRunCase{"Reported5000Au", {"/KA", "/IG"}, {{"GLEDBIN", std::string(5000, 'q')}}, 0,
                         Over + Missing02, 1, std::nullopt},
        ClipboardRunCase{"Reported5000Docomo", {"/KD", "/IB"}, {{"TEXT", std::string(5000, 'q')}}, 0,
                         Over + Missing02, 1, std::nullopt},
        ClipboardRunCase{"DocomoUpTo2048", {"/KD", "/IB"}, {{"TEXT", std::string(2025, 'q')}}, 0, "", 0,
                         "MATMSG:TO:;SUB:;BODY:" + std::string(2025, 'q') + ";;"},
        ClipboardRunCase{"DocomoPast2048", {"/KD", "/IB"}, {{"TEXT", std::string(2026, 'q')}}, 0, Over + Missing02,
                         1, std::nullopt},
        // The bound counts the escaped body: one ';' takes two bytes.
        ClipboardRunCase{"DocomoEscapedUpTo2048", {"/KD", "/IB"}, {{"TEXT", std::string(2023, 'q') + ";"}}, 0, "",
                         0, "MATMSG:TO:;SUB:;BODY:" + std::string(2023, 'q') + "\\;;;"},
        ClipboardRunCase{"DocomoEscapedPast2048", {"/KD", "/IG"}, {{"GLEDBIN", std::string(2024, 'q') + "\\"}}, 0,
                         Over + Missing02, 1, std::nullopt},
        ClipboardRunCase{"AuUpTo2048", {"/KA", "/IG"}, {{"GLEDBIN", std::string(2035, 'q')}}, 0, "", 0,
                         "MAILTO:\nBODY:" + std::string(2035, 'q')},
        ClipboardRunCase{"AuPast2048", {"/KA", "/IG"}, {{"GLEDBIN", std::string(2036, 'q')}}, 0, Over + Missing02,
                         1, std::nullopt},
        ClipboardRunCase{"GledbinAuFoldsLineBreaks", {"/KA", "/IG"}, {{"GLEDBIN", "a\r\nb\nc"}}, 0, "", 0,
                         "MAILTO:\nBODY:a  b c"},
        ClipboardRunCase{"GledbinDocomoKeepsLineBreaks", {"/KD", "/IG"}, {{"GLEDBIN", "a\r\nb"}}, 0, "", 0,
                         "MATMSG:TO:;SUB:;BODY:a\r\nb;;"},
        ClipboardRunCase{"TextAuKeepsLineBreaks", {"/KA", "/IB"}, {{"TEXT", "a\r\nb"}}, 0, "", 0,
                         "MAILTO:\nBODY:a\r\nb"}),
    [](const ::testing::TestParamInfo<ClipboardRunCase>& test_info) { return std::string(test_info.param.name); });

TEST_F(ClipboardRun, TheServiceIsAskedInOrderWithTheRunsArguments) {
  for (const char* option : {"/IB", "/IG"}) {
    const std::string name = option[2] == 'B' ? "TEXT" : "GLEDBIN";
    // Starts the second pass with an empty call log, because the checks below count the calls from
    // index 0.
    manager = ScriptedSystemManager{};
    manager.representations = {{"GLEDBIN", "multi"}, {"TEXT", "abc"}};
    ASSERT_EQ(Run({option}), 0) << option;
    // Fatal, because the lines below index the recorded arguments by the position of the call: 1
    // is the lookup, 2 the read.
    ASSERT_EQ(manager.calls, (std::vector<uint16_t>{SmOpenClipboard, SmFindRepresentation, SmReadRepresentation,
                                                     SmCloseClipboard}))
        << option;
    const SmArguments& find = manager.arguments[1];
    // Checked first, since building a std::string from a null pointer is undefined.
    ASSERT_NE(find.pszName, nullptr);
    EXPECT_EQ(std::string(find.pszName), name) << option;
    const SmArguments& read = manager.arguments[2];
    // The scripted service numbers the representations by name: GLEDBIN 0, TEXT 1.
    EXPECT_EQ(read.nIndex, name == "TEXT" ? 1 : 0) << option;
    EXPECT_EQ(read.nLength, name == "TEXT" ? 3 : 5) << option;
    // The addresses are compared, not the contents: the service must write straight into the run's
    // own buffer.
    EXPECT_EQ(read.pbyBuffer, reinterpret_cast<uint8_t*>(run->source.szClipboardText)) << option;
    EXPECT_EQ(std::string(run->source.szClipboardText), name == "TEXT" ? "abc" : "multi") << option;
    // A fresh record keeps the "abc" of the first pass from being taken for the result of the
    // second. It is replaced last, as the checks above use the buffer's address.
    run = std::make_unique<RunRecord>();
  }
}

TEST_F(ClipboardRun, ATooLongRepresentationIsNeitherReadNorCut) {
  manager.representations = {{"TEXT", std::string(5000, 'q')}};
  // The text is all 'q', so a buffer filled with 'X' betrays any byte written to it, a terminator
  // included.
  std::memset(run->source.szClipboardText, 'X', sizeof run->source.szClipboardText);
  ASSERT_EQ(Run({"/KD", "/IB"}), 1);
  // The clipboard is closed even though the read is left out, so a refusal does not leave it open.
  EXPECT_EQ(manager.calls, (std::vector<uint16_t>{SmOpenClipboard, SmFindRepresentation, SmCloseClipboard}));
  // Fatal inside the loop, so a changed buffer is reported once, at its first differing byte.
  for (const char byte : run->source.szClipboardText) ASSERT_EQ(byte, 'X');
}

}  // namespace
}  // namespace tarvo
