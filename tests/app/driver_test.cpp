// The driver through the real executable: what it prints, byte for byte, and
// its exit status.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/hints.h"
#include "app/messages.h"
#include "app/screen_cut_notice.h"
#include "qr/encode_symbol.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/built_locales.h"
#include "tests/support/cp932.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/run_executable.h"
#include "tests/support/scripted_system_manager.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ProcessOptions;
using test::ProcessResult;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

// Puts nothing between the lines, so each must bring its own line feed. A count of 0 gives an
// empty string.
std::string Joined(const char* const* lines, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += lines[i];
  return all;
}

// Namespace-scope objects of one source file are initialised from top to bottom. DriverCases
// copies these strings while it is being built, so they have to stay above it.
const std::string Usage = Joined(UsageLines, UsageLineCount);
// The trace of a /D run prints both tables, one after the other, while a help request prints the
// usage alone.
const std::string UsageAndHistory = Usage + Joined(ReleaseHistoryLines, ReleaseHistoryLineCount);
// Longer than one piece of the file trace: in DebugFilePieces it comes out as 99 letters and then
// 51. The space expected after them is the file's line feed, folded by /KA.
const std::string Line150(150, 'L');

// The two lines that a traced run prints for its settings, each with a space before the line feed.
// An output file not yet given leaves an empty value, so Settings("") ends in "main 01b  \n" with
// two spaces.
std::string Settings(const std::string& outputFile) {
  return "main 01a (null) \nmain 01b " + outputFile + " \n";
}

// The console preview of the symbol the encoder makes of text with the initial settings.
std::string PreviewOf(const std::string& text) {
  // The picture is computed with the encoder itself, so the trace cases check how the driver
  // prints the matrix and not whether the matrix is right. Decoding x.bmp with two outside readers
  // covers that.
  auto enc = std::make_unique<QrEncoder>();
  // The length is passed as int16_t, so text has to stay below 32768 bytes.
  EXPECT_EQ(EncodeSymbol(*enc, 1, 0, 1, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            1);
  std::string preview = "SaveImage 02\n\n";
  // The outer loop runs over y, because a printed line is one row while the matrix is indexed
  // [x][y]; swapping the loops would print it transposed.
  for (int y = 0; y < enc->m_nSideModules; ++y) {
    // A dark module is the two-byte Shift_JIS black square and a light one is two spaces, so both
    // take the same width. For "abc", a version 1 symbol of 21 modules, a row is 42 bytes and a
    // line feed.
    for (int x = 0; x < enc->m_nSideModules; ++x) preview += enc->m_byModuleData[x][y] ? "\x81\xa1" : "  ";
    preview += "\n";
  }
  return preview + "\n";
}

// One command line and all that can be seen of its run. The name is also the key into
// JapaneseCauseLine: renaming a failing case without its entry there makes the test expect no
// cause on standard error.
struct DriverCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
  // 0 for success, 1 when the parameters, the input or the output are lacking, 2 when no symbol
  // could be made, 3 when the bitmap could not be saved.
  int exitStatus;
  std::optional<std::string> symbolText;  // what x.bmp decodes to, when it is written
  // Last and with a default, so that the cases without a hint can leave it out.
  std::string hints = "";                 // on standard error
};

// The line that names the cause of each failing case, which a Japanese run
// says on standard error after the program's own message.
const std::string& JapaneseCauseLine(const std::string& caseName) {
  // The source holds the texts in UTF-8, but the run is expected to write them in code page 932.
  const auto Ja = [](const char* utf8) { return test::ToCp932(utf8); };
  // Built at the first call and kept until the program ends, so the returned references stay
  // valid.
  static const std::map<std::string, std::string> lines = {
    {"TextWithoutOutput", Ja("出力の指定がありません。/OFファイル.bmp か /OC で指定します（/OFhello.bmp）。--help を参照してください。\n")},
    {"OutputWithoutInput", Ja("入力の指定がありません。/ITテキスト か /IFファイル で指定します（/ITHello、/IFnote.txt）。--help を参照してください。\n")},
    {"EmptyText", Ja("テキストが空です。\n")},
    {"FileWithoutName", Ja("出力ファイル名がありません。/OFの後に空白なしで続けます（/OFhello.bmp）。\n")},
    {"UncreatablePath", Ja("nodir/x.bmpに書き込めません：ファイルがありません\n")},
    {"Version39", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"Version40", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"TooLongForVersion1WithoutExtension", Ja("テキストが型番1に入りません。/ENのため、大きな型番を選びません。\n")},
    {"ExtensionStaysOff", Ja("テキストが型番1に入りません。/ENのため、大きな型番を選びません。\n")},
    {"ClipboardReplacesTheText", Ja("クリップボードにテキストがありません（DISPLAYもWAYLAND_DISPLAYもないか、wl-paste、xclip、xselがありません）。\n")},
    {"GledbinWithoutClipboard", Ja("クリップボードにテキストがありません（DISPLAYもWAYLAND_DISPLAYもないか、wl-paste、xclip、xselがありません）。\n")},
    {"MissingFile", Ja("missing.txtを読めません：ファイルがありません\n")},
    {"MissingFileWithTag", Ja("missing.txtを読めません：ファイルがありません\n")},
    {"DirectoryAsFile", Ja("adirを読めません：フォルダです\n")},
    {"EmptyFile", Ja("テキストが空です。\n")},
    {"FileWrappingThe16BitCapacity", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"TextWrappingThe16BitLength", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"DebugLast", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"DebugFirst", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"DebugWithoutOutput", Ja("出力の指定がありません。/OFファイル.bmp か /OC で指定します（/OFhello.bmp）。--help を参照してください。\n")},
    {"DebugTags", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"DebugFilePieces", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"DebugMissingFile", Ja("missing.txtを読めません：ファイルがありません\n")},
    {"LongOutputNameTraced", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
  };
  // Gives the function something lasting to refer to when a case has no entry. Those are the
  // successful cases and NoArguments, which prints the usage and fails without a cause line.
  static const std::string none;
  const auto found = lines.find(caseName);
  return found != lines.end() ? found->second : none;
}

// Makes a failed test print the case's name instead of a dump of the struct's bytes.
void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

// Runs in a scratch directory holding a few input files.
class Driver : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    // Read as text, each "\r\n" becomes "\n": the symbol of FileWithCrLf holds "abc\nde\n".
    WriteFileBytes(dir_.Path("crlf.txt"), "abc\r\nde\r\n");
    WriteFileBytes(dir_.Path("empty.txt"), "");
    WriteFileBytes(dir_.Path("long.txt"), Line150 + "\n");
    // 65540 is 65536 + 4, so a length cut to 16 bits would read as 4 and the file would seem to
    // fit. The run has to refuse it.
    WriteFileBytes(dir_.Path("big.txt"), std::string(65540, 'a'));
    // A directory where a file is expected, for DirectoryAsFile; that case means nothing if it
    // could not be made.
    ASSERT_EQ(mkdir(dir_.Path("adir").c_str(), 0700), 0);
  }
  TempDir dir_;
};

TEST_P(Driver, PrintsAndExitsAsSpecified) {
  const DriverCase& c = GetParam();
  ProcessOptions options;
  // The cases use relative names such as x.bmp and crlf.txt, so the run has to start in the
  // scratch directory to find its inputs and to leave its output where the test looks.
  options.workingDirectory = dir_.Path();
  const ProcessResult r = RunTarvo(c.args, options);
  // Fatal and ahead of the other checks, since a run that never started would otherwise fail them
  // with misleading differences.
  ASSERT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
  EXPECT_EQ(r.standardOutput, c.output);
  // Without a controlling terminal a screen run says so on standard error.
  const bool screen = std::find(c.args.begin(), c.args.end(), "/OC") != c.args.end();
  // Each part is empty when it does not apply. The parentheses are needed because + binds more
  // tightly than the conditional operator.
  EXPECT_EQ(r.standardError, (screen ? NoticeNoTerminal : "") + c.hints + JapaneseCauseLine(c.name));
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  // Works in both directions: a failed or screen-only run must leave no x.bmp behind, and a
  // successful file run must have made one before the decoders open it.
  ASSERT_EQ(PathExists(dir_.Path("x.bmp")), c.symbolText.has_value());
  if (!c.symbolText) return;
  // Both sides are optional values, so an unreadable image, which decodes to nothing, fails here
  // as well.
  EXPECT_EQ(test::DecodeWithZbarimg(dir_.Path("x.bmp")), c.symbolText);
  // A second, independent reader has to agree on the bytes, so a leniency of one decoder cannot
  // hide a bad symbol.
  const std::optional<test::ZxingResult> zxing = test::DecodeWithZxingReader(dir_.Path("x.bmp"));
  ASSERT_TRUE(zxing.has_value());
  EXPECT_EQ(zxing->bytes, *c.symbolText);
}

// The diagnostic line comes first and the message for the user after it. The first literal is made
// a std::string so that + works.
const std::string Capacity = std::string("ERROR_CAPACITY \n") + MessageCapacityOver;
// Kept apart from the message because a traced run prints "main 05" and "main 06" between the two.
const std::string SizeOverLine = "m_byModuleData size over \n";
const std::string SizeOver = SizeOverLine + MessageCapacityOver;
const std::string Missing02 = MessageMissingInputOrOutput;
// A path of 3005 characters that still names x.bmp in the working directory: "./" is added 1500
// times and changes nothing. Each component is one character long and the whole is below Linux's
// limit of 4096, so the system accepts it, and a name cut short by the driver would show.
const std::string LongName = [] {
  std::string name;
  while (name.size() < 3000) name += "./";
  return name + "x.bmp";
}();

// /D acts from its place onwards. Given last, it prints the settings once. Given first, it prints
// them after itself and after each later argument, which is itself traced in between, so in
// DebugFirst the file name stays empty until /OFx.bmp has been handled. The 16 letters at /V1 /L3
// exceed the 7 bytes that version 1 holds at the highest level; /EN then forbids a larger version,
// and a later /EY does not lift that. The 65539 digits would look like 3 if their length were cut
// to 16 bits.
const DriverCase DriverCases[] = {
    {"NoArguments", {}, Usage + MessageMissingParameters, 1, std::nullopt},
    {"TextWithoutOutput", {"/ITabc"}, Missing02, 1, std::nullopt},
    {"OutputWithoutInput", {"/OFx.bmp"}, Missing02, 1, std::nullopt},
    {"TextToFile", {"/ITabc", "/OFx.bmp"}, "", 0, "abc"},
    {"UnlistedArgumentsIgnored", {"abc", "/X", "/", "", "-ITx", "/ITabc", "/OFx.bmp"}, "", 0, "abc",
     HintsIn(UserLanguage::Japanese)->optionsStartWithSlash},
    {"EmptyText", {"/IT", "/OFx.bmp"}, Capacity, 2, std::nullopt},
    {"FileWithoutName", {"/ITabc", "/OF"}, std::string("make bitmap file error \n") + MessageSaveFailed, 3, std::nullopt},
    {"UncreatablePath", {"/ITabc", "/OFnodir/x.bmp"}, std::string("make bitmap file error \n") + MessageSaveFailed, 3,
     std::nullopt},
    {"Version39", {"/ITabc", "/OFx.bmp", "/V39"}, SizeOver, 2, std::nullopt},
    {"Version40", {"/ITabc", "/OFx.bmp", "/v40"}, SizeOver, 2, std::nullopt},
    {"TooLongForVersion1WithoutExtension", {"/ITabcdefghijklmnop", "/V1", "/L3", "/EN", "/OFx.bmp"}, Capacity, 2,
     std::nullopt},
    {"ExtensionStaysOff", {"/ITabcdefghijklmnop", "/V1", "/L3", "/EN", "/EY", "/OFx.bmp"}, Capacity, 2, std::nullopt},
    {"ExtensionOnGrows", {"/ITabcdefghijklmnop", "/V1", "/L3", "/OFx.bmp"}, "", 0, "abcdefghijklmnop"},
    {"ClipboardReplacesTheText", {"/ITabc", "/IB", "/OFx.bmp"}, Missing02, 1, std::nullopt},
    {"GledbinWithoutClipboard", {"/IG", "/OFx.bmp"}, Missing02, 1, std::nullopt},
    {"OnlyTheScreen", {"/ITabc", "/OC"}, "", 0, std::nullopt},
    {"MissingFile", {"/IFmissing.txt", "/OFx.bmp"}, "Can't open missing.txt \n" + Capacity, 2, std::nullopt},
    {"MissingFileWithTag", {"/KA", "/IFmissing.txt", "/OFx.bmp"}, "Can't open missing.txt \n" + Capacity, 2, std::nullopt},
    {"DirectoryAsFile", {"/KD", "/IFadir", "/OFx.bmp"}, "Can't open adir \n" + Capacity, 2, std::nullopt},
    {"EmptyFile", {"/IFempty.txt", "/OFx.bmp"}, Capacity, 2, std::nullopt},
    {"EmptyFileWithTag", {"/IFempty.txt", "/KA", "/OFx.bmp"}, "", 0, "MAILTO:\nBODY:"},
    {"FileWithCrLf", {"/IFcrlf.txt", "/OFx.bmp"}, "", 0, "abc\nde\n"},
    {"FileWrappingThe16BitCapacity", {"/IFbig.txt", "/OFx.bmp"}, Capacity, 2, std::nullopt},
    {"TextWrappingThe16BitLength", {"/IT" + std::string(65539, '7'), "/OFx.bmp"}, Capacity, 2, std::nullopt},
    {"DebugLast",
     {"/ITabc", "/OFx.bmp", "/V39", "/D"},
     Settings("x.bmp") + "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\n" +
         "m_byModuleData size over \nmain 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
    {"DebugFirst",
     {"/D", "/ITabc", "/OFx.bmp", "/V40"},
     Settings("") + "CheckCommandlineParam /ITabc \n" + Settings("") + "CheckCommandlineParam /OFx.bmp \n" +
         Settings("x.bmp") + "CheckCommandlineParam /V40 \n" + Settings("x.bmp") + "main 02 \n" + UsageAndHistory +
         "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\nm_byModuleData size over \nmain 05 \nmain 06 \n" +
         MessageCapacityOver,
     2, std::nullopt},
    {"DebugWithoutOutput",
     {"/ITabc", "/Debug"},
     Settings("") + "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 03 \n" + Missing02, 1, std::nullopt},
    {"DebugTags",
     {"/KD", "/ITabc", "/OFx.bmp", "/V39", "/d"},
     Settings("x.bmp") + "main 02 \n" + UsageAndHistory +
         "DecodeCommandlineText 26 MATMSG:TO:;SUB:;BODY:abc;;\nmain 04 \nSaveImage 01\n" + SizeOverLine +
         "main 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
    {"DebugFilePieces",
     {"/IFlong.txt", "/KA", "/OFx.bmp", "/V40", "/D"},
     Settings("x.bmp") + "main 02 \n" + UsageAndHistory + std::string(99, 'L') + std::string(51, 'L') + " " +
         "main 04 \nSaveImage 01\n" + SizeOverLine + "main 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
    {"DebugMissingFile",
     {"/IFmissing.txt", "/OFx.bmp", "/D"},
     Settings("x.bmp") + "main 02 \n" + UsageAndHistory + "Can't open missing.txt \nmain 04 \nSaveImage 01\n" +
         "ERROR_CAPACITY \nmain 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
    {"DebugSuccess",
     {"/ITabc", "/OFx.bmp", "/D"},
     Settings("x.bmp") + "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\n" +
         PreviewOf("abc") + "SaveImage 03 x.bmp\nmain 05 \nmain 06 \nmain 07 \n",
     0, "abc"},
    {"DebugScreenOnly",
     {"/D", "/ITabc", "/OC"},
     Settings("") + "CheckCommandlineParam /ITabc \n" + Settings("") + "CheckCommandlineParam /OC \n" + Settings("") +
         "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\n" + PreviewOf("abc") +
         "SaveImage 03 \nmain 05 \nmain 06 \nmain 07 \n",
     0, std::nullopt},
    {"Help", {"--help"}, Usage, 0, std::nullopt},
    {"HelpShort", {"-h"}, Usage, 0, std::nullopt},
    {"HelpDos", {"/?"}, Usage, 0, std::nullopt},
    {"Version", {"--version"}, "tarvo 14\n", 0, std::nullopt},
    // Help wins over a run: nothing is read, traced or written.
    {"HelpAfterARun", {"/ITabc", "/OFx.bmp", "--help"}, Usage, 0, std::nullopt},
    {"HelpAfterDebug", {"/D", "/IFcrlf.txt", "/OFx.bmp", "/?"}, Usage, 0, std::nullopt},
    {"VersionBeforeARun", {"--version", "/ITabc", "/OFx.bmp"}, "tarvo 14\n", 0, std::nullopt},
    {"FirstRequestWins", {"-h", "--version"}, Usage, 0, std::nullopt},
    {"FirstRequestWinsVersion", {"/ITabc", "--version", "/?"}, "tarvo 14\n", 0, std::nullopt},
    {"HelpLookalikesIgnored", {"--HELP", "-help", "/?x", "-H", "--versions", "/ITabc", "/OFx.bmp"}, "", 0, "abc",
     HintsIn(UserLanguage::Japanese)->optionsStartWithSlash},
    {"LongOutputNameKeptWhole", {"/ITabc", "/OF" + LongName}, "", 0, "abc"},
    {"LongOutputNameTraced",
     {"/ITabc", "/OF" + LongName, "/V39", "/D"},
     Settings(LongName) + "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\n" +
         SizeOverLine + "main 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
};

// GoogleTest needs unique names made of letters and digits, so case names cannot hold spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(Cases, Driver, ::testing::ValuesIn(DriverCases),
                         [](const ::testing::TestParamInfo<DriverCase>& test_info) { return std::string(test_info.param.name); });

TEST(DriverInput, TheScreenRunEndsAtTheEndOfInputOrAKey) {
  // An empty input ends the wait by its end, "k" by a key, and the last one shows that further
  // input behind the first key does no harm.
  for (const char* input : {"", "k", "key and more"}) {
    ProcessOptions options;
    options.standardInput = input;
    const ProcessResult r = RunTarvo({"/ITabc", "/OC"}, options);
    EXPECT_EQ(r.exitStatus, 0) << '"' << input << '"';
    EXPECT_EQ(r.standardOutput, "");
  }
}

// One run of the driver on a machine of test doubles.
struct DoubleRun {
  std::unique_ptr<RunRecord> run = std::make_unique<RunRecord>();
  std::unique_ptr<VideoMemory> video = std::make_unique<VideoMemory>();
  test::RecordingConsole console;
  test::ScriptedSystemManager manager;
  // Declared after console, to which it keeps a reference.
  test::RecordingScreenView screen{console};

  // Hands the language to the machine directly, so the outcome does not depend on the environment.
  // Only the program name is added: unlike the runs of the real executable, these write to
  // doubles, and their output is examined in memory.
  int16_t Run(UserLanguage language, std::vector<std::string> args) {
    args.insert(args.begin(), "tarvo");
    std::vector<const char*> argv;
    // The pointers stay valid only while args is unchanged, so the program name is inserted before
    // this loop.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const Machine machine{console, *video, manager, screen, language};
    return RunDriver(*run, machine, static_cast<int>(argv.size()), argv.data());
  }
};

// The English counterpart of Usage; the tests for the trace swap one for the other.
const std::string UsageEnglish = Joined(UsageLinesEnglish, UsageLineCountEnglish);
std::string CauseEnglish(FailureCause cause) { return CauseMessageIn(UserLanguage::English, cause); }
// Beyond what the clipboard buffer holds.
const std::string LongClipboard(3000, 'c');

// In English the cause stands in the output in place of the general message, where a Japanese run
// keeps that message and names the cause on standard error. The long texts straddle a limit: at
// /L0 version 38 holds 2699 bytes and version 40 holds 2953. So 2900 letters could be encoded but
// need a version that is not written, and 3000 fit none at all.
TEST(DriverLanguage, EveryMessageOfAnEnglishRunIsEnglish) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string output;
    int16_t result;
  } cases[] = {
      {"NoArguments", {}, UsageEnglish + MessageMissingParametersEnglish, 1},
      {"Help", {"--help"}, UsageEnglish, 0},
      {"Version", {"--version"}, VersionLine, 0},
      {"NoOutput", {"/ITabc"}, CauseEnglish(FailureCause::NoOutput), 1},
      {"NoInput", {"/OFx.bmp", "/KA"}, CauseEnglish(FailureCause::NoInput), 1},
      {"NoInputNorOutput", {"/X", "/R"}, CauseEnglish(FailureCause::NoInput), 1},
      {"NoClipboardText", {"/IG", "/OC"}, CauseEnglish(FailureCause::NoClipboardText), 1},
      {"EmptyText", {"/IT", "/OC"}, std::string(DiagnosticErrorCapacity) + "The text is empty\n", 2},
      {"TooLongForVersion", {"/IT" + std::string(20, '7'), "/V1", "/L3", "/EN", "/OC"},
       std::string(DiagnosticErrorCapacity) + "The text does not fit version 1, and /EN keeps a larger one from being taken\n",
       2},
      {"TooLong", {"/IT" + std::string(3000, 'a'), "/L0", "/OC"},
       std::string(DiagnosticErrorCapacity) +
           "The text is too long: it does not fit even version 40 at this error correction level\n",
       2},
      {"MatrixOver", {"/ITabc", "/OC", "/V40"},
       std::string(DiagnosticMatrixSizeOver) +
           "Versions 39 and 40 are not written (38 is the largest): give /V38 or less, or no /V\n",
       2},
      {"NeedsVersion39", {"/IT" + std::string(2900, 'a'), "/L0", "/OC"},
       std::string(DiagnosticMatrixSizeOver) +
           "The text needs version 39 or 40, and 38 is the largest written: shorten it or lower the level\n",
       2},
      {"NoOutputFileName", {"/ITHello", "/OF", "a.bmp"},
       std::string(DiagnosticBitmapError) + "No output file name given: it follows /OF without a space (/OFhello.bmp)\n",
       3},
      {"CantOpen", {"/IF/nonexistent-tarvo-dir/a.txt", "/OC"},
       "Can't open /nonexistent-tarvo-dir/a.txt \n" + std::string(DiagnosticErrorCapacity) +
           "Could not read /nonexistent-tarvo-dir/a.txt: No such file or directory\n",
       2},
      {"CantOpenWithTag", {"/KA", "/IF/nonexistent-tarvo-dir/a.txt", "/OC"},
       "Can't open /nonexistent-tarvo-dir/a.txt \n" + std::string(DiagnosticErrorCapacity) +
           "Could not read /nonexistent-tarvo-dir/a.txt: No such file or directory\n",
       2},
      {"DirectoryAsFile", {"/IF/", "/OC"},
       "Can't open / \n" + std::string(DiagnosticErrorCapacity) + "Could not read /: Is a directory\n", 2},
      {"SaveFailed", {"/ITabc", "/OF/nonexistent-tarvo-dir/x.bmp"},
       std::string(DiagnosticBitmapError) + "Could not write /nonexistent-tarvo-dir/x.bmp: No such file or directory\n",
       3},
      {"SaveRefused", {"/ITabc", "/OF/proc/version"},
       std::string(DiagnosticBitmapError) + "Could not write /proc/version: Permission denied\n", 3},
      {"ClipboardOver", {"/IB", "/OC"},
       std::string(MessageClipboardOverEnglish) + MessageMissingInputOrOutputEnglish, 1},
  };
  for (const auto& c : cases) {
    DoubleRun run;
    // Set for every case, though only two read it: /IB meets a text that is too long, and /IG
    // finds an empty one, which counts as no clipboard text.
    run.manager.representations["TEXT"] = LongClipboard;
    run.manager.representations["GLEDBIN"] = "";
    EXPECT_EQ(run.Run(UserLanguage::English, c.args), c.result) << c.name;
    EXPECT_EQ(run.console.output, c.output) << c.name;
    // The language has to reach the run's settings, and not just the messages compared above.
    EXPECT_EQ(run.run->settings.eLanguage, UserLanguage::English) << c.name;
  }
}

// A run whose output file is its input file writes nothing and says so.
TEST(DriverLanguage, ARunNeverWritesOverItsInputInEitherLanguage) {
  TempDir dir;
  const std::string note = dir.Path("note.txt");
  // Written once for both languages; the check at the end of each pass also shows that the next
  // one starts from an intact file.
  WriteFileBytes(note, "note\n");
  for (const UserLanguage language : {UserLanguage::Japanese, UserLanguage::English}) {
    DoubleRun run;
    // /OC is given too, so the run has a second output that would work. It must stop all the same.
    EXPECT_EQ(run.Run(language, {"/IF" + note, "/OF" + note, "/OC"}), ResultFileNotWritten);
    EXPECT_EQ(run.console.output,
              std::string(DiagnosticBitmapError) + (language == UserLanguage::English
                                                        ? CauseEnglish(FailureCause::InputIsOutput)
                                                        : std::string(MessageSaveFailed)));
    // The refusal comes before anything is shown, so the screen does not suggest a run that
    // succeeded.
    EXPECT_TRUE(run.screen.shows.empty());
    // The file is read back whole, since opening it for writing alone would already have emptied
    // it.
    EXPECT_EQ(test::ReadFileBytes(note), "note\n");
  }
}

// A word that looks like a mistaken option gets one hint on standard error,
// in the run's language, showing the form that works; the run itself goes
// on as the arguments say.
TEST(DriverHints, AMistakenOptionGetsTheFormThatWorks) {
  // Joins option and word as they should have been typed: value("/IT", "Hello") ends in
  // "/ITHello". The option keeps the case the user typed, so "/if" is shown as "/ifnote.txt".
  const auto value = [](const std::string& option, const std::string& word) {
    return "Hint: the value follows the option letters without a space: " + option + word + "\n";
  };
  // Expected once per run, however many words start with a dash: DashesSaidOnce has two of them.
  const std::string dash = "Hint: options start with /; see --help\n";
  // The result column shows that a hint repairs nothing. "/IT" followed by "Hello" still has an
  // empty text and ends with 2, and "/OF" followed by a name still has no file and ends with 3. A
  // following word that starts with a slash is the next option, so "/IT", "/OC" gets no hint, and
  // neither does an option that stands last or already has its value.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string hints;
    int16_t result;
  } cases[] = {
      {"TextApart", {"/IT", "Hello", "/OF", "hello.bmp"}, value("/IT", "Hello") + value("/OF", "hello.bmp"), 2},
      {"OutputApart", {"/ITHello", "/OF", "hello.bmp"}, value("/OF", "hello.bmp"), 3},
      {"FileApartLowerCase", {"/if", "note.txt", "/OC"}, value("/if", "note.txt"), 2},
      {"DashOption", {"-o", "out.bmp"}, dash, 1},
      {"DashesSaidOnce", {"--output=a.bmp", "-V", "/ITabc"}, dash, 1},
      {"EmptyTextBeforeAnOption", {"/IT", "/OC"}, "", 2},
      {"ValueGiven", {"/ITabc", "def", "/OC"}, "", 0},
      {"LastWordAlone", {"/ITabc", "/OC", "/OF"}, "", 3},
      {"LoneDash", {"/ITabc", "-", "/OC"}, "", 0},
      // The number apart is no hint's; /V without it falls back.
      {"OtherOptionApart", {"/ITabc", "/V", "3", "/OC"},
       "/V: the version is 1 to 40, so the smallest that holds the text is chosen\n", 0},
  };
  for (const auto& c : cases) {
    DoubleRun english;
    EXPECT_EQ(english.Run(UserLanguage::English, c.args), c.result) << c.name;
    // Hints are kept apart from the regular output, so output that is piped or compared does not
    // change because of them.
    EXPECT_EQ(english.console.NoticeOutput(), c.hints) << c.name;
    DoubleRun japanese;
    EXPECT_EQ(japanese.Run(UserLanguage::Japanese, c.args), c.result) << c.name;
    // The hints, then the line that names a failure's cause.
    EXPECT_EQ(japanese.console.NoticeOutput().empty(), c.hints.empty() && c.result == 0) << c.name;
  }
  // One Japanese run is compared byte for byte, since the loop only tells whether there was a
  // notice. It shows the order too: the two hints as their words came, then the cause, which is
  // the lacking output because "-o" was ignored.
  DoubleRun japanese;
  japanese.Run(UserLanguage::Japanese, {"/IT", "Hello", "-o"});
  // ヒント：値はオプションの文字のすぐ後に空白なしで続けます：/ITHello
  // ヒント：オプションは / で始まります。--help を参照してください。
  EXPECT_EQ(japanese.console.NoticeOutput(),
            "\x83\x71\x83\x93\x83\x67\x81\x46\x92\x6c\x82\xcd\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcc"
            "\x95\xb6\x8e\x9a\x82\xcc\x82\xb7\x82\xae\x8c\xe3\x82\xc9\x8b\xf3\x94\x92\x82\xc8\x82\xb5\x82\xc5"
            "\x91\xb1\x82\xaf\x82\xdc\x82\xb7\x81\x46/ITHello\n"
            "\x83\x71\x83\x93\x83\x67\x81\x46\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcd / \x82\xc5\x8e\x6e"
            "\x82\xdc\x82\xe8\x82\xdc\x82\xb7\x81\x42--help \x82\xf0\x8e\x51\x8f\xc6\x82\xb5\x82\xc4\x82\xad\x82\xbe"
            "\x82\xb3\x82\xa2\x81\x42\n" +
                test::ToCp932("出力の指定がありません。/OFファイル.bmp か /OC で指定します（/OFhello.bmp）。"
                              "--help を参照してください。\n"));
  // The regular output holds the program's own message and none of the notices.
  EXPECT_EQ(japanese.console.output, MessageMissingInputOrOutput);
}

// The texts the screen view shows beside the picture follow the language too.
TEST(DriverLanguage, TheScreenTextsOfAnEnglishRunAreEnglish) {
  for (const UserLanguage language : {UserLanguage::Japanese, UserLanguage::English}) {
    const bool english = language == UserLanguage::English;
    DoubleRun run;
    // Version 1 at /S8 is 232 pixels: the screen cuts it and the notice names /S6.
    ASSERT_EQ(run.Run(language, {"/ITabc", "/OC", "/S8"}), 0);
    // Fatal, because the next line takes the first element.
    ASSERT_EQ(run.screen.shows.size(), 1u);
    const test::RecordingScreenView::Shown& shown = run.screen.shows[0];
    char notice[160];
    // The notice is a format with one number in it, filled in here as the driver should have done.
    std::snprintf(notice, sizeof notice, PalmtopScreenCutNoticeIn(language), 6);
    EXPECT_EQ(shown.notice, std::string(notice));
    if (english) {
      // Spelled out once in full: the comparison above uses the program's own constant and would
      // accept any wording.
      EXPECT_EQ(shown.notice, "The palmtop's 640x200 screen would cut this image; with /S6 or less it fits there whole.\n");
    }
    EXPECT_EQ(shown.keyPrompt, std::string(english ? PromptKeyEndsRunEnglish : PromptKeyEndsRun));
    EXPECT_EQ(shown.terminalTooSmall, std::string(english ? NoticeTerminalTooSmallEnglish : NoticeTerminalTooSmall));
    EXPECT_EQ(shown.noTerminal, std::string(english ? NoticeNoTerminalEnglish : NoticeNoTerminal));
  }
}

// The trace lines and the release history stay as they are; the usage and
// the result message are English.
TEST(DriverLanguage, TheTraceIsTheSameInEitherLanguage) {
  // /V39 makes the run fail after the trace has started, so one output holds the usage, the
  // history, the trace and a result message.
  const std::vector<std::string> args = {"/ITabc", "/OC", "/V39", "/D"};
  DoubleRun japanese;
  DoubleRun english;
  EXPECT_EQ(japanese.Run(UserLanguage::Japanese, args), 2);
  EXPECT_EQ(english.Run(UserLanguage::English, args), 2);
  // Starts from the Japanese output and swaps just the two parts that may differ. Any other
  // difference between the languages then fails the comparison.
  std::string expected = japanese.console.output;
  const auto replace = [&expected](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    // Without this check a text that is not found would give npos to replace, which throws. A
    // failure leaves the lambda only; the test goes on.
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace(Usage, UsageEnglish);
  replace(MessageCapacityOver,
          "Versions 39 and 40 are not written (38 is the largest): give /V38 or less, or no /V\n");
  EXPECT_EQ(english.console.output, expected);
  // The comparison would also hold if both runs had dropped the history, so its presence is
  // checked separately.
  EXPECT_NE(english.console.output.find(Joined(ReleaseHistoryLines, ReleaseHistoryLineCount)), std::string::npos);
}

// Every value the run prints in a message or a trace line came from the
// user and is written as user bytes; everything else is the program's text.
TEST(DriverUserBytes, EveryPrintedValueIsTheUsersBytes) {
  DoubleRun run;
  // The name holds an escape byte, and /D comes first, so the same bytes pass through the argument
  // trace and the error line.
  EXPECT_EQ(run.Run(UserLanguage::Japanese, {"/D", "/IF/nonexistent-tarvo-dir/a\x1b.txt", "/OFx.bmp"}), 2);
  // In marked, the recording console puts brackets around what was written as user bytes. The
  // values of the settings lines are bracketed even when they are "(null)" or empty.
  const std::string settings = "main 01a [(null)] \nmain 01b [] \n";
  EXPECT_EQ(run.console.marked,
            settings + "CheckCommandlineParam [/IF/nonexistent-tarvo-dir/a\x1b.txt] \n" + settings +
                "CheckCommandlineParam [/OFx.bmp] \nmain 01a [(null)] \nmain 01b [x.bmp] \nmain 02 \n" +
                UsageAndHistory + "Can't open [/nonexistent-tarvo-dir/a\x1b.txt] \nmain 04 \nSaveImage 01\n" +
                "ERROR_CAPACITY \nmain 05 \nmain 06 \n" + MessageCapacityOver);

  DoubleRun text;
  EXPECT_EQ(text.Run(UserLanguage::Japanese, {"/KD", "/IT\x07", "/OC", "/V39", "/D"}), 2);
  // The tag and the user's byte are written as one value, so the brackets enclose both. 24 is the
  // 23 bytes of the tag and the one of the text.
  EXPECT_NE(text.console.marked.find("DecodeCommandlineText 24 [MATMSG:TO:;SUB:;BODY:\x07;;]\n"), std::string::npos);
  // With /D last the settings are traced once. They add "(null)" and an empty file name, and the
  // decoded text follows; nothing else of the output may be in userBytes.
  EXPECT_EQ(text.console.userBytes, "(null)MATMSG:TO:;SUB:;BODY:\x07;;");
}

// Standard output on a terminal: the user's control bytes are shown as text
// and no byte of them drives the terminal; the user's UTF-8 stays UTF-8.
TEST(DriverUserBytes, ATerminalSeesTheUsersControlBytesEscaped) {
  test::BuiltLocales locales;
  // The host may be unable to build this locale. The result is remembered, so that the cases in
  // other locales run anyway.
  const bool shiftJis = locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS");
  // On a UTF-8 terminal the message arrives converted, while a Shift_JIS terminal gets the
  // program's bytes as they are. Hence two expected texts for one message.
  const std::string capacityUtf8 = "ERROR_CAPACITY \nＱＲコードの容量をオーバーしています。";
  const std::string capacityCp932 = std::string(DiagnosticErrorCapacity) + MessageCapacityOver;
  // What is escaped depends on the locale. In UTF-8 the pair c2 9b is one control character and
  // both of its bytes are escaped, while c3 a9 is a printable letter and stays. In the C locale
  // 0x83 is escaped by itself and the 0x70 after it is shown as "p". The literals are split after
  // \x9b because a hexadecimal escape would take in the digit that follows.
  const struct {
    const char* name;
    const char* locale;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"WindowTitleInAName", "ja_JP.SJIS", {"/IF\x1b]0;owned\x07.txt", "/OFx.bmp"},
       "Can't open \\x1b]0;owned\\x07.txt \n" + capacityCp932},
      {"ClipboardWriteInAName", "C.UTF-8", {"/IF\x1b]52;c;b3duZWQ=\x07", "/OFx.bmp"},
       "Can't open \\x1b]52;c;b3duZWQ=\\x07 \n" + capacityUtf8},
      {"C1ControlInAName", "C.UTF-8", {"/IFa\xc2\x9b" "2Jb\tc\r", "/OFx.bmp"},
       "Can't open a\\xc2\\x9b" "2Jb\\x09c\\x0d \n" + capacityUtf8},
      {"Utf8NameUnchanged", "C.UTF-8", {"/IFcaf\xc3\xa9.txt", "/OFx.bmp"},
       "Can't open caf\xc3\xa9.txt \n" + capacityUtf8},
      {"EightBitBytesOfANameInTheCLocale", "C", {"/IF\x83\x70.txt", "/OFx.bmp"},
       "Can't open \\x83p.txt \n" + std::string(DiagnosticErrorCapacity) +
           "Could not read \\x83p.txt: No such file or directory\n"},
      {"EnglishClearScreen", "en_US.UTF-8", {"/IF\x1b[2J", "/OFx.bmp"},
       "Can't open \\x1b[2J \n" + std::string(DiagnosticErrorCapacity) +
           "Could not read \\x1b[2J: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    if (std::string(c.locale) == "ja_JP.SJIS" && !shiftJis) continue;  // skipped below
    test::TerminalSession terminal;
    test::TerminalOptions options;
    // The escaping under test applies to a terminal, so standard output must not go to a pipe
    // here.
    options.standardOutputToPipe = false;
    // Japanese messages on a UTF-8 terminal need LANGUAGE beside C.UTF-8.
    const bool english = std::string(c.locale).compare(0, 2, "en") == 0 || std::string(c.locale) == "C";
    // LC_ALL overrides the other locale variables, and those are emptied so that nothing from the
    // tester's environment decides the language. LOCPATH lets the run find the locale built above.
    options.environment = {"LOCPATH=" + locales.Path(), english ? "LANGUAGE=" : "LANGUAGE=ja", "LC_MESSAGES=",
                           "LANG=", std::string("LC_ALL=") + c.locale};
    ASSERT_TRUE(terminal.Start(test::TarvoExecutable(), c.args, options)) << c.name;
    ASSERT_TRUE(terminal.WaitForExit()) << c.name;
    // None of the named files exists, so each run goes on with an empty text and fails to make a
    // symbol.
    EXPECT_EQ(terminal.exitStatus, 2) << c.name;
    // The Japanese message's line is ended on the terminal; the English one ends it itself.
    EXPECT_EQ(terminal.TerminalOutput(), english ? c.output : c.output + "\n") << c.name;
  }
  // Comes after the loop, so the other cases have been checked before the test is reported as
  // skipped.
  if (!shiftJis) GTEST_SKIP() << "localedef cannot build a Shift_JIS locale here";
}

TEST(DriverUserBytes, ATerminalSeesNoControlByteOfTheTrace) {
  test::TerminalSession terminal;
  test::TerminalOptions options;
  options.standardOutputToPipe = false;
  options.environment = {"LANGUAGE=ja", "LC_MESSAGES=", "LANG=", "LC_ALL=C.UTF-8"};
  // Control bytes are put into both the text and the file name, because the trace prints them on
  // different lines. /V39 makes the run fail before it saves, so no file with such a name is
  // created.
  const std::vector<std::string> args = {"/D", "/IT\x1b[2J\xc2\x9b\x1b]52;c;eA==\x07", "/OF\x1b[H", "/V39"};
  ASSERT_TRUE(terminal.Start(test::TarvoExecutable(), args, options));
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.exitStatus, 2);
  const std::string& shown = terminal.TerminalOutput();
  // These three searches look for the raw bytes anywhere in what the terminal received, so they
  // cover every line of the trace at once.
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
  // The escaped forms must be there as well; otherwise a run that printed no trace would pass the
  // searches above.
  EXPECT_NE(shown.find("CheckCommandlineParam /OF\\x1b[H \n"), std::string::npos);
  EXPECT_NE(shown.find("main 01b \\x1b[H \n"), std::string::npos);
  // 18 counts the bytes of the text as given: 4 + 2 + 12 for its three sequences. The escaping
  // lengthens what is shown but not this number.
  EXPECT_NE(shown.find("DecodeCommandlineText 18 \\x1b[2J\\xc2\\x9b\\x1b]52;c;eA==\\x07\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvo
