/*
 * Checks how a source text is put together from a command-line argument, a file or the clipboard:
 * which tag goes around it, which bytes are dropped, folded or escaped, and when it is refused. A
 * fixture holds the settings, buffers, console and clipboard of a test; helpers set the input kind
 * and tag, run the assembly once and leave the result in the settings as a text pointer, a length
 * and a refusal flag. The text is a heap block, so whoever assembles twice frees the first one.
 * Other tests run the built program and read its symbols back with decoders, or let a file grow
 * between two reads.
 */
#include "app/source_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "app/driver.h"
#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/scripted_system_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zxing_java.h"

namespace tarvo {
namespace {

using test::RecordingConsole;
using test::ScriptedSystemManager;

using test::TempDir;
using test::WriteFileBytes;

// One assembly with its own settings, buffers, console and clipboard.
struct AssemblyFixture : ::testing::Test {
  RunSettings settings;
  // Assemblies in one test share this object, so a test that must start clean makes a new one, as
  // the table of escape cases does.
  std::unique_ptr<SourceBuffers> buffers = std::make_unique<SourceBuffers>();
  RecordingConsole console;
  ScriptedSystemManager clipboard;
  TempDir dir;

  // The text comes from the C heap and belongs to the test. Freeing null does nothing, so tests
  // that end without a text need no case of their own.
  void TearDown() override { std::free(settings.pszSourceText); }

  // The marker and the kind must both be set: a kind without 'K' leaves the text untagged, which
  // TagKindWithoutMarkerAddsNoTag checks.
  void Tag(int16_t kind) {
    settings.chTagMarker = 'K';
    settings.nTagKind = kind;
  }
  // The argument stays null for the clipboard kinds, which take none. Its pointer is stored, not
  // copied, so the caller's string must outlive the call. A text left from an earlier call is not
  // freed here.
  void Assemble(char kind, const char* arg = nullptr) {
    settings.chInputKind = kind;
    settings.pszInputArg = arg;
    AssembleSourceText(settings, *buffers, console, clipboard);
  }
  // Writes the content byte for byte, so that carriage returns, zero bytes and Ctrl-Z reach the
  // reader as given, then assembles with kind 'F' and returns the text.
  std::string FromFile(const std::string& content) {
    const std::string path = dir.Path("in.txt");
    WriteFileBytes(path, content);
    // The settings keep a pointer to the path after this function returns; the local string would
    // be gone by then, the member is not.
    path_ = path;
    Assemble('F', path_.c_str());
    return Source();
  }
  std::string Source() const {
    return settings.pszSourceText == nullptr ? std::string("<null>") : std::string(settings.pszSourceText);
  }

 private:
  std::string path_;
};

// The length counts the bytes of the text without its terminator. The empty console shows that
// nothing is traced while debug is off.
TEST_F(AssemblyFixture, CommandLineTextWithoutTag) {
  Assemble('T', "abc");
  EXPECT_EQ(Source(), "abc");
  EXPECT_EQ(settings.nSourceLength, 3);
  EXPECT_EQ(console.output, "");
}

// 21 bytes stand before the body and 2 after it, so a body of 3 gives 21 + 3 + 2 = 26. The limits
// further down use the same 23 bytes of tag.
TEST_F(AssemblyFixture, CommandLineTextWithDocomoTag) {
  Tag(TagDocomo);
  Assemble('T', "abc");
  EXPECT_EQ(Source(), "MATMSG:TO:;SUB:;BODY:abc;;");
  EXPECT_EQ(settings.nSourceLength, 26);
}

// This form has a prefix of 13 bytes, its line feed included, and nothing after the body: 13 + 3 =
// 16.
TEST_F(AssemblyFixture, CommandLineTextWithAuTag) {
  Tag(TagAu);
  Assemble('T', "abc");
  EXPECT_EQ(Source(), "MAILTO:\nBODY:abc");
  EXPECT_EQ(settings.nSourceLength, 16);
}

TEST_F(AssemblyFixture, TagKindWithoutMarkerAddsNoTag) {
  settings.nTagKind = TagDocomo;
  Assemble('T', "abc");
  EXPECT_EQ(Source(), "abc");
}

// The pointer must not be null here, or Source() would give "<null>". An empty clipboard without a
// tag differs: it makes no text at all.
TEST_F(AssemblyFixture, EmptyCommandLineTextIsAnEmptySourceText) {
  Assemble('T', "");
  EXPECT_EQ(Source(), "");
  EXPECT_EQ(settings.nSourceLength, 0);
  EXPECT_EQ(settings.bSourceRefused, 0);
}

// The trace comes after the tag is added: it gives 16, the tagged length, and not the 3 of the
// argument.
TEST_F(AssemblyFixture, DebugTracesTheCommandLineText) {
  settings.bDebug = 1;
  Tag(TagAu);
  Assemble('T', "abc");
  EXPECT_EQ(console.output, "DecodeCommandlineText 16 MAILTO:\nBODY:abc\n");
}

// Neither call makes a text, so nothing has to be freed between them.
TEST_F(AssemblyFixture, NoInputKindMakesNoText) {
  Assemble(0);
  EXPECT_EQ(settings.pszSourceText, nullptr);
  Assemble('X');
  EXPECT_EQ(settings.pszSourceText, nullptr);
}

// 32767 is the largest value of a signed 16-bit length; this test and the next one fix the limit
// from both sides.
TEST_F(AssemblyFixture, TheLongestCommandLineTextIsKept) {
  Tag(TagDocomo);
  const std::string body(MaxSourceLength - 23, 'a');  // 32767 bytes with the tag
  Assemble('T', body.c_str());
  EXPECT_EQ(settings.nSourceLength, MaxSourceLength);
  EXPECT_EQ(settings.bSourceRefused, 0);
}

// A refusal sets the flag and also leaves the length at 0, so a reader of the length alone finds
// no text.
TEST_F(AssemblyFixture, ACommandLineTextPastTheLengthFieldIsRefused) {
  Tag(TagDocomo);
  const std::string body(MaxSourceLength - 22, 'a');  // 32768 bytes with the tag
  Assemble('T', body.c_str());
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(settings.nSourceLength, 0);
}

// The MATMSG form escapes a backslash and a ';' of its body; a second byte
// 5Ch of a double-byte Shift_JIS character is part of that character.
TEST_F(AssemblyFixture, TheDocomoBodyEscapesBackslashAndSemicolon) {
  const struct {
    const char* name;
    int16_t tag;
    std::string body;
    std::string source;
  } cases[] = {
      {"Semicolon", TagDocomo, "a;b", "MATMSG:TO:;SUB:;BODY:a\\;b;;"},
      {"Backslash", TagDocomo, "a\\b", "MATMSG:TO:;SUB:;BODY:a\\\\b;;"},
      {"EscapesInARow", TagDocomo, ";;\\", "MATMSG:TO:;SUB:;BODY:\\;\\;\\\\;;"},
      {"OtherFieldBytesStay", TagDocomo, "TO:x,y:z", "MATMSG:TO:;SUB:;BODY:TO:x,y:z;;"},
      // 表 is 95h 5Ch: its second byte stays alone; the ';' after it is escaped.
      {"TrailByte5CIsNoBackslash", TagDocomo, "\x95\x5C;", "MATMSG:TO:;SUB:;BODY:\x95\x5C\\;;;"},
      // ソ (83h 5Ch) then a backslash of its own.
      {"BackslashAfterATrailByte5C", TagDocomo, "\x83\x5C\\", "MATMSG:TO:;SUB:;BODY:\x83\x5C\\\\;;"},
      // 81h 81h is one character, so the 5Ch after it stands alone.
      {"BackslashAfterAWholeCharacter", TagDocomo, "\x81\x81\\", "MATMSG:TO:;SUB:;BODY:\x81\x81\\\\;;"},
      // A half-width katakana byte is a character of one byte.
      {"BackslashAfterHalfWidthKana", TagDocomo, "\xB1\\", "MATMSG:TO:;SUB:;BODY:\xB1\\\\;;"},
      // ';' is never a second byte, even after a lead byte.
      {"SemicolonAfterALoneLeadByte", TagDocomo, "\x81;", "MATMSG:TO:;SUB:;BODY:\x81\\;;;"},
      {"LoneLeadByteAtTheEnd", TagDocomo, "a\x81", "MATMSG:TO:;SUB:;BODY:a\x81;;"},
      {"AuBodyStaysAsItIs", TagAu, "a;b\\c", "MAILTO:\nBODY:a;b\\c"},
      {"UntaggedBodyStaysAsItIs", TagNone, "a;b\\c", "a;b\\c"},
  };
  for (const auto& c : cases) {
    // The reset below overwrites the pointer, and TearDown frees only the text of the last case,
    // so the earlier one must go first.
    std::free(settings.pszSourceText);
    settings = RunSettings{};
    if (c.tag != TagNone) Tag(c.tag);
    buffers = std::make_unique<SourceBuffers>();
    Assemble('T', c.body.c_str());
    EXPECT_EQ(Source(), c.source) << c.name;
    // The length is that of the escaped text: "a;b" has 3 bytes, counts 4 once escaped, and gives
    // 27 with the tag.
    EXPECT_EQ(settings.nSourceLength, static_cast<int16_t>(c.source.size())) << c.name;
  }
}

// Decoders read the escaped tag back byte for byte, and ZXing's MATMSG field
// reader gives the body as it was written; 表 (95h 5Ch) and ソ (83h 5Ch) are
// read as characters whose second byte is no backslash.
TEST(DocomoSymbol, DecodersReadTheEscapedTagAndZxingTheWholeBody) {
  // The symbol has to come from the built program, so without its path there is nothing to decode.
  if (test::TarvoExecutable().empty()) GTEST_SKIP() << "TARVO_EXECUTABLE is not set";
  const bool java = test::ZxingJavaAvailable();
  const struct {
    const char* name;
    std::string body;      // as given to /IT, code page 932
    std::string source;    // the symbol's bytes
    std::string readBody;  // the body ZXing reads, UTF-8
  } cases[] = {
      {"Semicolon", "a;b", "MATMSG:TO:;SUB:;BODY:a\\;b;;", "a;b"},
      {"BackslashAndSemicolon", "a\\b;c", "MATMSG:TO:;SUB:;BODY:a\\\\b\\;c;;", "a\\b;c"},
      {"KanjiWithTrailByte5C", "\x95\x5C;", "MATMSG:TO:;SUB:;BODY:\x95\x5C\\;;;", "表;"},
      {"KanjiWithTrailByte5CThenBackslash", "\x83\x5C\\", "MATMSG:TO:;SUB:;BODY:\x83\x5C\\\\;;", "ソ\\"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string bmp = dir.Path(std::string(c.name) + ".bmp");
    // The body is joined to /IT in one argument, and /KD asks for the MATMSG tag. The assertion
    // stops the test here on failure, since the decoders need the file.
    const test::ProcessResult r = test::RunTarvo({"/KD", "/IT" + c.body, "/OF" + bmp});
    ASSERT_EQ(r.exitStatus, 0) << c.name;
    EXPECT_EQ(test::DecodeWithZbarimg(bmp).value_or("<none>"), c.source) << c.name;
    const auto zxing = test::DecodeWithZxingReader(bmp);
    ASSERT_TRUE(zxing.has_value()) << c.name;
    EXPECT_EQ(zxing->bytes, c.source) << c.name;
    // The Java reader is optional. The two decoders above have already compared the escaped bytes;
    // only the body with its escapes removed is left unchecked.
    if (!java) continue;
    const auto reading = test::DecodeWithZxingJava(bmp);
    ASSERT_TRUE(reading.has_value()) << c.name;
    EXPECT_EQ(reading->body.value_or("<none>"), c.readBody) << c.name;
  }
  // The skip stands after the loop, so the checks that need no Java have run for all cases before
  // the test is marked as skipped.
  if (!java) GTEST_SKIP() << "ZXing for Java is missing (default-jdk-headless, libzxing-core-java, libzxing-javase-java)";
}

// The ';' takes two bytes once escaped: 32742 + 2 + 23 = 32767 fits. One more 'a' gives 32768 and
// is refused, although the unescaped body with its tag would still fit.
TEST_F(AssemblyFixture, TheLengthFieldCountsTheEscapedDocomoBody) {
  Tag(TagDocomo);
  const std::string fits = std::string(MaxSourceLength - 25, 'a') + ";";  // 32767 bytes escaped, with the tag
  Assemble('T', fits.c_str());
  EXPECT_EQ(settings.nSourceLength, MaxSourceLength);
  EXPECT_EQ(settings.bSourceRefused, 0);
  std::free(settings.pszSourceText);
  // Cleared after the free, so that TearDown cannot free the same block again if the refused
  // assembly stores no new text.
  settings.pszSourceText = nullptr;
  const std::string over = std::string(MaxSourceLength - 24, 'a') + ";";  // 32768 bytes escaped
  Assemble('T', over.c_str());
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(settings.nSourceLength, 0);
}

// The name also becomes part of the test's name, so it must be unique in the list and made of
// letters, digits and underscores.
struct FileCase {
  const char* name;
  int16_t tag;
  std::string content;
  std::string source;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of FileCase. It
// keeps failure output to the name instead of a dump of the object.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FileSource : public AssemblyFixture, public ::testing::WithParamInterface<FileCase> {};

// The cast loses nothing: the longest expected text, 32023 bytes, fits in 16 bits.
TEST_P(FileSource, ReadsTheFileInTextMode) {
  const FileCase& c = GetParam();
  if (c.tag != TagNone) Tag(c.tag);
  EXPECT_EQ(FromFile(c.content), c.source);
  EXPECT_EQ(settings.nSourceLength, static_cast<int16_t>(c.source.size()));
  EXPECT_EQ(settings.bSourceRefused, 0);
  EXPECT_EQ(console.output, "");
}

// Longer than one read of 99 bytes, so a line made from it arrives as pieces of 99 and 51 letters.
const std::string Line150(150, 'L');

// Text mode drops the carriage returns. In the MAILTO form the line feed that ends a piece becomes
// a space, so "abc\r\nde\r\n" gives "abc de "; the other forms keep it. A zero byte hides the rest
// of its piece, up to the line feed: "ab", zero, "cd\nef" gives "abef". That content needs its
// explicit length, or the string would end at the zero. The Ctrl-Z literal is split because "cd"
// would otherwise be read as more hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSource,
    ::testing::Values(
        FileCase{"CrLfLines", TagNone, "abc\r\nde\r\n", "abc\nde\n"},
        FileCase{"CrLfLinesAu", TagAu, "abc\r\nde\r\n", "MAILTO:\nBODY:abc de "},
        FileCase{"LastLineKeepsItsLastCharacterAu", TagAu, "abc\r\nde", "MAILTO:\nBODY:abc de"},
        FileCase{"CrLfLinesDocomo", TagDocomo, "abc\r\nde\r\n", "MATMSG:TO:;SUB:;BODY:abc\nde\n;;"},
        FileCase{"LongLineStoredWhole", TagNone, Line150 + "\n", Line150 + "\n"},
        FileCase{"LongLineOnlyTheFinalLineFeedBecomesASpaceAu", TagAu, Line150 + "\n",
                 "MAILTO:\nBODY:" + Line150 + " "},
        FileCase{"EmptyFile", TagNone, "", ""},
        FileCase{"EmptyFileAuIsThePrefixAlone", TagAu, "", "MAILTO:\nBODY:"},
        FileCase{"CtrlZEndsTheText", TagNone, std::string("ab\x1A" "cd", 5), "ab"},
        FileCase{"ZeroByteEndsItsPiece", TagNone, std::string("ab\0cd\nef", 8), "abef"},
        FileCase{"DocomoBodyEscaped", TagDocomo, "a;b\\c\r\n", "MATMSG:TO:;SUB:;BODY:a\\;b\\\\c\n;;"},
        // The 99-byte piece ends with the lead byte 95h; its second byte 5Ch
        // comes with the next piece and stays alone.
        FileCase{"DocomoCharacterAcrossTwoPieces", TagDocomo, std::string(98, 'a') + "\x95\x5C;\n",
                 "MATMSG:TO:;SUB:;BODY:" + std::string(98, 'a') + "\x95\x5C\\;\n;;"},
        // Every byte escaped: the text stored is twice the file.
        FileCase{"DocomoAllEscaped", TagDocomo, std::string(16000, ';'),
                 "MATMSG:TO:;SUB:;BODY:" + [] {
                   // Built at run time by a lambda called on the spot: 16000 pairs make 32000
                   // bytes, and the tag brings them to 32023, still under the limit.
                   std::string escaped;
                   for (int i = 0; i < 16000; ++i) escaped += "\\;";
                   return escaped;
                 }() + ";;"}),
    [](const ::testing::TestParamInfo<FileCase>& test_info) { return std::string(test_info.param.name); });

// Pieces are printed as read, with no line break added, so the 99 and 51 letters run together and
// the first line feed is the file's own. The carriage returns are already gone.
TEST_F(AssemblyFixture, DebugPrintsEachPieceOfTheFile) {
  settings.bDebug = 1;
  FromFile(Line150 + "\r\nxy\r\n");
  EXPECT_EQ(console.output, std::string(99, 'L') + std::string(51, 'L') + "\n" + "xy\n");
}

TEST_F(AssemblyFixture, AMissingFileIsRefusedAfterItsMessage) {
  Tag(TagAu);
  const std::string path = dir.Path("missing.txt");
  Assemble('F', path.c_str());
  EXPECT_EQ(console.output, "Can't open " + path + " \n");
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(settings.nSourceLength, 0);
}

// On Linux a directory can be opened for reading and fails only when read, so a successful open
// does not prove a usable file. The message is the same as for a missing one.
TEST_F(AssemblyFixture, ADirectoryIsRefusedAfterItsMessage) {
  Assemble('F', dir.Path().c_str());
  EXPECT_EQ(console.output, "Can't open " + dir.Path() + " \n");
  EXPECT_EQ(settings.bSourceRefused, 1);
}

// A capacity of 7 would hold only the start of the text. The refusal is silent, unlike that of a
// file that cannot be opened.
TEST_F(AssemblyFixture, AFileThatWrapsThe16BitCapacityIsRefusedNotCut) {
  // 65540 + 3 wraps to 7 in 16 bits.
  FromFile(std::string(65540, 'a'));
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(console.output, "");
}

// Unescaped, the body and its tag would take 16396 bytes and fit; it is the doubling of each ';'
// that passes the limit.
TEST_F(AssemblyFixture, AnEscapedDocomoFilePastTheLengthFieldIsRefused) {
  Tag(TagDocomo);
  FromFile(std::string(16373, ';'));  // 32746 bytes escaped, 32769 with the tag
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(settings.nSourceLength, 0);
  EXPECT_EQ(console.output, "");
}

// A console that appends to the input file once the first piece, "abc" and
// its line break, is traced (the piece goes out as the user's bytes), so that
// the file grows between two reads.
class GrowingFileConsole : public RecordingConsole {
 public:
  GrowingFileConsole(std::string path, std::string growth) : path_(std::move(path)), growth_(std::move(growth)) {}
  // Records the bytes first, so the output stays complete, and then grows the file at most once.
  // Pieces that do not start with "abc" leave the file alone.
  void WriteUserBytes(const char* bytes, size_t count) override {
    RecordingConsole::WriteUserBytes(bytes, count);
    if (grown_ || std::string(bytes, count).compare(0, 3, "abc") != 0) return;
    grown_ = true;
    // The temporary stream is closed at the end of this statement, which writes the bytes out
    // before the reader's next read.
    std::ofstream(path_, std::ios::binary | std::ios::app) << growth_;
  }

 private:
  std::string path_;
  std::string growth_;
  bool grown_ = false;
};

// The room is taken from the size found before reading, 4 bytes, plus a few spare ones. Without a
// tag, "de" brings the text to 6 bytes and is kept; "defghij\n" brings it to 12 and is refused.
TEST(GrowingFile, AFileThatGrowsPastItsSizeIsRefusedNotCut) {
  const struct {
    const char* name;
    int16_t tag;
    std::string growth;
    bool refused;
    std::string source;  // when kept
  } cases[] = {
      {"GrowsPastItsSize", TagNone, "defghij\n", true, ""},
      {"GrowsPastItsSizeDocomo", TagDocomo, "d;e;f\n", true, ""},
      {"GrowsPastItsSizeAu", TagAu, "defghij\n", true, ""},
      // Two bytes more than the size still fit, and the file is read whole.
      {"GrowsWithinTheSpareBytes", TagNone, "de", false, "abc\nde"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("in.txt");
    WriteFileBytes(path, "abc\n");
    GrowingFileConsole console(path, c.growth);
    RunSettings settings;
    // The growth hangs on the trace: without debug no piece is printed and the file would stay as
    // it was.
    settings.bDebug = 1;
    if (c.tag != TagNone) {
      settings.chTagMarker = 'K';
      settings.nTagKind = c.tag;
    }
    settings.chInputKind = 'F';
    settings.pszInputArg = path.c_str();
    auto buffers = std::make_unique<SourceBuffers>();
    ScriptedSystemManager clipboard;
    AssembleSourceText(settings, *buffers, console, clipboard);
    EXPECT_EQ(settings.bSourceRefused, c.refused ? 1 : 0) << c.name;
    // Searched for and not compared whole, because the traced pieces are in the same output.
    const bool overMessage = console.output.find(DiagnosticFileTotalSizeOver) != std::string::npos;
    EXPECT_EQ(overMessage, c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(settings.nSourceLength, 0) << c.name;
    } else {
      EXPECT_EQ(std::string(settings.pszSourceText), c.source) << c.name;
    }
    // There is no fixture here to free the text, and the settings end with this pass of the loop.
    std::free(settings.pszSourceText);
  }
}

// The whole run: the grown file makes no symbol and ends with result 2.
TEST(GrowingFile, TheRunOfAGrownFileEndsWithoutASymbol) {
  TempDir dir;
  const std::string path = dir.Path("in.txt");
  WriteFileBytes(path, "abc\n");
  GrowingFileConsole console(path, "defghij\n");
  auto run = std::make_unique<RunRecord>();
  auto video = std::make_unique<VideoMemory>();
  test::RecordingScreenView screen(console);
  const Machine machine{console, *video, AbsentSystemManager(), screen};
  // Named strings, because argv holds only pointers into them and they must live through the run.
  const std::string input = "/IF" + path;
  const std::string output = "/OF" + dir.Path("x.bmp");
  // /D is needed to make the file grow, as the console acts on the traced piece. /OF and /OC ask
  // for a file and the screen, so the checks below can show that neither got a symbol.
  const char* const argv[] = {"tarvo", "/D", "/KD", input.c_str(), output.c_str(), "/OC"};
  EXPECT_EQ(RunDriver(*run, machine, 6, argv), ResultCapacityOver);
  EXPECT_NE(console.output.find(DiagnosticFileTotalSizeOver), std::string::npos);
  EXPECT_TRUE(screen.shows.empty());
  EXPECT_FALSE(test::PathExists(dir.Path("x.bmp")));
  std::free(run->settings.pszSourceText);
}

// The limit applies to the stored text and not to the file: 40000 bytes on disk are more than
// 32767, the 30000 left are not.
TEST_F(AssemblyFixture, AFileUnderTheLimitAfterTextModeIsKept) {
  std::string content;
  for (int i = 0; i < 10000; ++i) content += "ab\r\n";  // 40000 bytes, 30000 after text mode
  FromFile(content);
  EXPECT_EQ(settings.bSourceRefused, 0);
  EXPECT_EQ(settings.nSourceLength, 30000);
}

TEST_F(AssemblyFixture, AFileWithoutASizeBySeekingIsReadToItsEnd) {
  // Seeking to the end of this file tells 0, yet it has content.
  Assemble('F', "/proc/self/status");
  // The content differs from process to process, so only its first field name and a lower bound
  // for the length are checked.
  EXPECT_EQ(Source().compare(0, 5, "Name:"), 0);
  EXPECT_GT(settings.nSourceLength, 100);
  EXPECT_EQ(console.output, "");
}

// A regular file gives its byte count. /dev/zero has no size to tell and gives -1, which stays
// distinct from the 0 of an empty file.
TEST(QueryFileSize, SizeOfTheOpenFileOrMinusOneForAPipe) {
  TempDir dir;
  const std::string path = dir.Path("f");
  WriteFileBytes(path, std::string(1234, 'x'));
  TextFile file;
  ASSERT_EQ(OpenTextFile(file, path.c_str(), MaxInputFileBytes), 1);
  EXPECT_EQ(QueryFileSize(file), 1234);
  // The same object is opened again below, so the first file is closed before that.
  CloseTextFile(file);
  ASSERT_EQ(OpenTextFile(file, "/dev/zero", MaxInputFileBytes), 1);
  EXPECT_EQ(QueryFileSize(file), -1);
  CloseTextFile(file);
}

// Zero bytes and carriage returns add nothing to the text; the input still
// ends after the byte limit, as a text no symbol holds.
TEST_F(AssemblyFixture, AnEndlessInputIsRefusedAfterItsByteLimit) {
  // This device never reaches an end, so only the byte limit stops the reading; without it the
  // test would hang.
  Assemble('F', "/dev/zero");
  EXPECT_EQ(settings.bSourceRefused, 1);
  EXPECT_EQ(console.output, "");
}

// The limit counts bytes as read, before the carriage returns are dropped; the text itself would
// be just "abc".
TEST_F(AssemblyFixture, AFileOfCarriageReturnsPastTheByteLimitIsRefused) {
  FromFile(std::string(MaxInputFileBytes, '\r') + "abc");
  EXPECT_EQ(settings.bSourceRefused, 1);
}

// The other side of the limit: the last allowed bytes are "abc", so the result also proves that
// the file was read to its end.
TEST_F(AssemblyFixture, AFileOfExactlyTheByteLimitIsRead) {
  FromFile(std::string(MaxInputFileBytes - 3, '\r') + "abc");
  EXPECT_EQ(settings.bSourceRefused, 0);
  EXPECT_EQ(Source(), "abc");
}

// Works in place and keeps the length: a CR LF pair becomes two spaces, so 10 bytes stay 10. The
// bytes 82h A0h of a double-byte character are left alone.
TEST(FoldLineBreaks, EveryCrAndLfBecomesASpace) {
  char text[] = "a\r\nb\nc\rd\x82\xa0";
  EXPECT_EQ(FoldLineBreaks(text), 10);
  EXPECT_STREQ(text, "a  b c d\x82\xa0");
}

// The block is released with std::free, as the source text is. Size zero gives null, so null alone
// does not mean that memory ran out.
TEST(AllocZeroed, GivesZeroedBlocksAndNullForSizeZero) {
  EXPECT_EQ(AllocZeroed(0), nullptr);
  char* block = AllocZeroed(64);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  std::free(block);
}

struct ClipboardCase {
  const char* name;
  char kind;
  int16_t tag;
  std::string representation;  // under the name the kind reads
  std::string source;          // "<null>" when none is made
  bool over;
};

void PrintTo(const ClipboardCase& c, std::ostream* os) { *os << c.name; }

class ClipboardSource : public AssemblyFixture, public ::testing::WithParamInterface<ClipboardCase> {};

// The text is stored under the one name its kind reads, "TEXT" for 'B' and "GLEDBIN" for 'G'. The
// console must stay empty unless the case is over the clipboard's limit.
TEST_P(ClipboardSource, WrapsTheClipboardText) {
  const ClipboardCase& c = GetParam();
  if (c.tag != TagNone) Tag(c.tag);
  clipboard.representations[c.kind == 'B' ? "TEXT" : "GLEDBIN"] = c.representation;
  Assemble(c.kind);
  EXPECT_EQ(Source(), c.source);
  EXPECT_EQ(console.output, c.over ? std::string(MessageClipboardOver) : std::string());
}

// The clipboard has a limit of its own, 2048 bytes with the tag: 2025 + 23 and 2035 + 13 just fit,
// and one byte more makes no text and prints the message. Line breaks are folded only for 'G' with
// the MAILTO tag, where CR LF becomes two spaces; a file's CR LF gives one, as its CR is dropped
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardSource,
    ::testing::Values(
        ClipboardCase{"TextAsItIs", 'B', TagNone, "a\r\nb", "a\r\nb", false},
        ClipboardCase{"TextKeepsLineBreaksAu", 'B', TagAu, "a\r\nb", "MAILTO:\nBODY:a\r\nb", false},
        ClipboardCase{"GledbinFoldedAu", 'G', TagAu, "a\r\nb\nc", "MAILTO:\nBODY:a  b c", false},
        ClipboardCase{"GledbinKeptDocomo", 'G', TagDocomo, "a\r\nb", "MATMSG:TO:;SUB:;BODY:a\r\nb;;", false},
        ClipboardCase{"EmptyWithoutTagMakesNoText", 'B', TagNone, "", "<null>", false},
        ClipboardCase{"EmptyWithTagIsTheTag", 'B', TagDocomo, "", "MATMSG:TO:;SUB:;BODY:;;", false},
        ClipboardCase{"DocomoUpTo2048", 'B', TagDocomo, std::string(2025, 'q'),
                      "MATMSG:TO:;SUB:;BODY:" + std::string(2025, 'q') + ";;", false},
        ClipboardCase{"DocomoPast2048", 'B', TagDocomo, std::string(2026, 'q'), "<null>", true},
        ClipboardCase{"AuUpTo2048", 'G', TagAu, std::string(2035, 'q'), "MAILTO:\nBODY:" + std::string(2035, 'q'),
                      false},
        ClipboardCase{"AuPast2048", 'G', TagAu, std::string(2036, 'q'), "<null>", true}),
    [](const ::testing::TestParamInfo<ClipboardCase>& test_info) { return std::string(test_info.param.name); });

// There is no fallback from one representation to the other: "TEXT" is missing, so 'B' prints its
// message and makes no text although "GLEDBIN" has content.
TEST_F(AssemblyFixture, EachClipboardOptionReadsOnlyItsRepresentation) {
  clipboard.representations["GLEDBIN"] = "multi";
  Assemble('B');
  EXPECT_EQ(settings.pszSourceText, nullptr);
  EXPECT_EQ(console.output, "index NG \n");
}

// The text is present, so the null result comes from the failed open and not from an empty
// clipboard.
TEST_F(AssemblyFixture, AClosedClipboardMakesNoText) {
  clipboard.nOpenResult = 1;
  clipboard.representations["TEXT"] = "abc";
  Assemble('B');
  EXPECT_EQ(settings.pszSourceText, nullptr);
}

}  // namespace
}  // namespace tarvo
