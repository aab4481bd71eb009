/*
 * Checks how command-line arguments become run settings. Number reading is tested on its own
 * through ReadOptionNumber. The option table then passes lists of arguments to
 * CheckCommandlineParam and compares the outcome with default settings that the row has edited.
 * The arguments of a row go to one settings object in order, so a row can show a later option
 * replacing, adding to or leaving alone what an earlier one set. The last tests cover the debug
 * trace on the console and the help and version requests, which InfoRequestOf recognises and
 * CheckCommandlineParam ignores.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/options_internal.h"
#include "tests/support/recording_console.h"

namespace tarvo {
namespace {

using test::RecordingConsole;

// name says what the row is about, so a failure does not print the raw text.
struct NumberCase {
  // Also becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  // The low 16 bits read as a signed number: 32768 is 0x8000 and gives -32768, while -32769 ends
  // in 0x7FFF and gives 32767.
  int16_t value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class OptionNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(OptionNumber, ReadsLikeA32BitAtoiCutTo16Bits) {
  // The quotes make empty text and leading white space visible in a failure message.
  EXPECT_EQ(ReadOptionNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The last two rows tell wrapping from clamping: a reader that stopped at 0x7FFFFFFF would give -1
// after the cut to 16 bits, not 4 or -6145.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionNumber,
    ::testing::Values(NumberCase{"Empty", "", 0}, NumberCase{"NoDigit", "x", 0}, NumberCase{"Digits", "12", 12},
                      NumberCase{"PlusSign", "+2", 2}, NumberCase{"MinusSign", "-3", -3},
                      NumberCase{"TrailingText", "2x", 2}, NumberCase{"LeadingWhiteSpace", " \t\n\v\f\r7", 7},
                      NumberCase{"SpaceAfterSign", "- 3", 0}, NumberCase{"TwoSigns", "+-3", 0},
                      NumberCase{"Low16BitsOf65540", "65540", 4}, NumberCase{"32768IsNegative", "32768", -32768},
                      NumberCase{"Minus32769IsPositive", "-32769", 32767}, NumberCase{"65535IsMinusOne", "65535", -1},
                      // 4294967300 wraps in 32 bits to 4.
                      NumberCase{"WrapsIn32Bits", "4294967300", 4},
                      // 99999999999 wraps to 0x4876E7FF; the low half 0xE7FF is -6145.
                      NumberCase{"WrapsThenCutTo16Bits", "99999999999", -6145}),
    [](const ::testing::TestParamInfo<NumberCase>& test_info) { return std::string(test_info.param.name); });

// The settings after a list of arguments, against the initial settings with
// the named changes.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  // Edits a default RunSettings into the expected one. A field it does not touch is thereby
  // expected to keep its initial value. The lambdas must capture nothing, or they would not
  // convert to this plain function pointer.
  void (*expect)(RunSettings&);
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// Compares field by field with EXPECT, so one run reports every listed field that differs. A field
// added to RunSettings goes unchecked until it gets a line here.
void ExpectSame(const RunSettings& a, const RunSettings& b) {
  EXPECT_EQ(a.nEccLevel, b.nEccLevel);
  EXPECT_EQ(a.nRequestedVersion, b.nRequestedVersion);
  EXPECT_EQ(a.bAutoExtend, b.bAutoExtend);
  EXPECT_EQ(a.nRequestedMask, b.nRequestedMask);
  EXPECT_EQ(a.nModuleSize, b.nModuleSize);
  EXPECT_EQ(a.bReverse, b.bReverse);
  EXPECT_EQ(a.nTagKind, b.nTagKind);
  EXPECT_EQ(a.bDebug, b.bDebug);
  EXPECT_EQ(a.nOutputFlags, b.nOutputFlags);
  EXPECT_EQ(a.chInputKind, b.chInputKind);
  EXPECT_EQ(a.chTagMarker, b.chTagMarker);
  // Tells a null pointer from the empty text that the InputTextEmpty row expects, and the guard
  // below then compares text only when both sides have some.
  EXPECT_EQ(a.pszInputArg == nullptr, b.pszInputArg == nullptr);
  if (a.pszInputArg != nullptr && b.pszInputArg != nullptr) {
    EXPECT_STREQ(a.pszInputArg, b.pszInputArg);
  }
  // Needs no guard: EXPECT_STREQ accepts null, takes two nulls as equal and null as different from
  // "".
  EXPECT_STREQ(a.pszOutputFile, b.pszOutputFile);
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetTheSettings) {
  RunSettings settings;
  RecordingConsole console;
  // Taking arg by reference matters: the settings hold plain pointers for text, and a copy of arg
  // would be gone after each pass.
  for (const std::string& arg : GetParam().args) CheckCommandlineParam(settings, console, arg.c_str());
  RunSettings expected;
  GetParam().expect(expected);
  ExpectSame(settings, expected);
}

// Several rows first set another valid value, so the fallback is seen to be written and not merely
// left in place: "/L2" then "/L4" must end at 1. Missing digits read as 0 before the range check,
// which is why "/L" gives level 0 but "/S" gives size 2, as "/S0" does. The cut to 16 bits also
// comes first: "/S65540" becomes 4, which is in range, while "/S21" falls back to 2. Output bits
// add up: "/OC" sets 2 and "/OF" sets 1, together 3.
const OptionCase OptionCases[] = {
    {"NothingListed", {"abc", "/", "", "/X", "/I", "/IX", "/K", "/KZ", "/O", "/OX", "-D"}, [](RunSettings&) {}},
    {"DebugAnyCase", {"/d"}, [](RunSettings& s) { s.bDebug = 1; }},
    {"DebugWithTrailingText", {"/Debug"}, [](RunSettings& s) { s.bDebug = 1; }},
    {"ExtendOff", {"/En"}, [](RunSettings& s) { s.bAutoExtend = 0; }},
    {"ExtendOnlySwitchesOff", {"/EN", "/EY", "/E"}, [](RunSettings& s) { s.bAutoExtend = 0; }},
    {"ExtendAloneChangesNothing", {"/E", "/Ex"}, [](RunSettings&) {}},
    {"InputText", {"/itHello /x"}, [](RunSettings& s) { s.chInputKind = 'T'; s.pszInputArg = "Hello /x"; }},
    {"InputTextEmpty", {"/IT"}, [](RunSettings& s) { s.chInputKind = 'T'; s.pszInputArg = ""; }},
    {"InputFile", {"/IFa b.txt"}, [](RunSettings& s) { s.chInputKind = 'F'; s.pszInputArg = "a b.txt"; }},
    {"ClipboardKeepsTheInputArgument", {"/ITabc", "/ib"},
     [](RunSettings& s) { s.chInputKind = 'B'; s.pszInputArg = "abc"; }},
    {"Gledbin", {"/IGx"}, [](RunSettings& s) { s.chInputKind = 'G'; }},
    {"TagAu", {"/ka"}, [](RunSettings& s) { s.chTagMarker = 'K'; s.nTagKind = 1; }},
    {"TagDocomoLastWins", {"/KA", "/KDx"}, [](RunSettings& s) { s.chTagMarker = 'K'; s.nTagKind = 2; }},
    {"LevelDigits", {"/L3"}, [](RunSettings& s) { s.nEccLevel = 3; }},
    {"LevelNoDigitsIsL", {"/L"}, [](RunSettings& s) { s.nEccLevel = 0; }},
    {"LevelSignAndTrail", {"/L+2x"}, [](RunSettings& s) { s.nEccLevel = 2; }},
    {"LevelOutOfRangeIsM", {"/L2", "/L4"}, [](RunSettings& s) { s.nEccLevel = 1; }},
    {"LevelNegativeIsM", {"/L0", "/l-1"}, [](RunSettings& s) { s.nEccLevel = 1; }},
    {"MaskDigits", {"/M7"}, [](RunSettings& s) { s.nRequestedMask = 7; }},
    {"MaskNoDigitsIsZero", {"/m"}, [](RunSettings& s) { s.nRequestedMask = 0; }},
    {"MaskOutOfRangeIsAuto", {"/M3", "/M8"}, [](RunSettings& s) { s.nRequestedMask = -1; }},
    {"ScreenOutput", {"/oc"}, [](RunSettings& s) { s.nOutputFlags = 2; }},
    {"FileOutputLastNameWins", {"/OFa.bmp", "/ofb.bmp"},
     [](RunSettings& s) { s.nOutputFlags = 1; s.pszOutputFile = "b.bmp"; }},
    {"OutputBitsAccumulate", {"/OC", "/OFq.bmp"},
     [](RunSettings& s) { s.nOutputFlags = 3; s.pszOutputFile = "q.bmp"; }},
    {"FileOutputWithoutName", {"/OF"}, [](RunSettings& s) { s.nOutputFlags = 1; s.pszOutputFile = ""; }},
    {"Reverse", {"/r"}, [](RunSettings& s) { s.bReverse = 1; }},
    {"ReverseWithTrailingText", {"/Rx"}, [](RunSettings& s) { s.bReverse = 1; }},
    {"SizeTwenty", {"/S20"}, [](RunSettings& s) { s.nModuleSize = 20; }},
    {"SizeZeroIsTwo", {"/S0"}, [](RunSettings& s) { s.nModuleSize = 2; }},
    {"SizeTooLargeIsTwo", {"/S21"}, [](RunSettings& s) { s.nModuleSize = 2; }},
    {"SizeNegativeIsTwo", {"/s-3"}, [](RunSettings& s) { s.nModuleSize = 2; }},
    {"SizeNoDigitsIsTwo", {"/S"}, [](RunSettings& s) { s.nModuleSize = 2; }},
    {"SizeLow16Bits", {"/S65540"}, [](RunSettings& s) { s.nModuleSize = 4; }},
    {"VersionDigits", {"/V40"}, [](RunSettings& s) { s.nRequestedVersion = 40; }},
    {"VersionOutOfRangeIsAuto", {"/V7", "/V41"}, [](RunSettings& s) { s.nRequestedVersion = 0; }},
    {"VersionNoDigitsIsAuto", {"/V5", "/v"}, [](RunSettings& s) { s.nRequestedVersion = 0; }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::ValuesIn(OptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& test_info) { return std::string(test_info.param.name); });

// The argument that turns debug on is not traced itself; the trace starts with the next one.
TEST(CheckCommandlineParam, TracesTheArgumentOnlyOnceDebugIsOn) {
  RunSettings settings;
  RecordingConsole console;
  CheckCommandlineParam(settings, console, "/D");
  EXPECT_EQ(console.output, "");
  CheckCommandlineParam(settings, console, "/ITabc");
  EXPECT_EQ(console.output, "CheckCommandlineParam /ITabc \n");
}

// Only the whole argument asks; anything else is an option or ignored.
TEST(InfoRequestOf, NamesTheUsageAndTheVersionRequests) {
  // Unlike the option letters, requests are matched by exact case, so "-h" asks for the usage and
  // "-H" does not.
  const struct {
    const char* argument;
    InfoRequest request;
  } cases[] = {
      {"/?", InfoRequest::Usage},       {"-h", InfoRequest::Usage},       {"--help", InfoRequest::Usage},
      {"--version", InfoRequest::Version}, {"/?x", InfoRequest::None},    {"/??", InfoRequest::None},
      {"-?", InfoRequest::None},        {"/H", InfoRequest::None},        {"/h", InfoRequest::None},
      {"-H", InfoRequest::None},        {"-help", InfoRequest::None},     {"--HELP", InfoRequest::None},
      {"--help=all", InfoRequest::None}, {"--hel", InfoRequest::None},    {"--versions", InfoRequest::None},
      {"-v", InfoRequest::None},        {"-V", InfoRequest::None},        {"", InfoRequest::None},
      {"/", InfoRequest::None},         {"/IT--help", InfoRequest::None}, {" --help", InfoRequest::None},
  };
  for (const auto& c : cases) EXPECT_EQ(InfoRequestOf(c.argument), c.request) << '"' << c.argument << '"';
}

// A request is not an option: it changes no setting.
TEST(InfoRequestOf, RequestsLeaveTheSettingsAlone) {
  RunSettings settings;
  RecordingConsole console;
  // All four go to the same settings, so the single comparison afterwards covers each of them.
  for (const char* argument : {"/?", "-h", "--help", "--version"}) CheckCommandlineParam(settings, console, argument);
  ExpectSame(settings, RunSettings{});
  EXPECT_EQ(console.output, "");
}

}  // namespace
}  // namespace tarvo
