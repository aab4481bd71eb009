// The driver through the real executable: what it prints, byte for byte, and
// its exit status.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/messages.h"
#include "qr/encode_symbol.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ProcessOptions;
using test::ProcessResult;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

std::string Joined(const char* const* lines, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += lines[i];
  return all;
}

const std::string Usage = Joined(UsageLines, UsageLineCount);
const std::string UsageAndHistory = Usage + Joined(ReleaseHistoryLines, ReleaseHistoryLineCount);
const std::string Line150(150, 'L');

std::string Settings(const std::string& outputFile) {
  return "main 01a (null) \nmain 01b " + outputFile + " \n";
}

// The console preview of the symbol the encoder makes of text with the initial settings.
std::string PreviewOf(const std::string& text) {
  auto enc = std::make_unique<QrEncoder>();
  EXPECT_EQ(EncodeSymbol(*enc, 1, 0, 1, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            1);
  std::string preview = "SaveImage 02\n\n";
  for (int y = 0; y < enc->m_nSideModules; ++y) {
    for (int x = 0; x < enc->m_nSideModules; ++x) preview += enc->m_byModuleData[x][y] ? "\x81\xa1" : "  ";
    preview += "\n";
  }
  return preview + "\n";
}

struct DriverCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
  int exitStatus;
  std::optional<std::string> symbolText;  // what x.bmp decodes to, when it is written
};

void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

// Runs in a scratch directory holding a few input files.
class Driver : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.Path("crlf.txt"), "abc\r\nde\r\n");
    WriteFileBytes(dir_.Path("empty.txt"), "");
    WriteFileBytes(dir_.Path("long.txt"), Line150 + "\n");
    WriteFileBytes(dir_.Path("big.txt"), std::string(65540, 'a'));
    ASSERT_EQ(mkdir(dir_.Path("adir").c_str(), 0700), 0);
  }
  TempDir dir_;
};

TEST_P(Driver, PrintsAndExitsAsSpecified) {
  const DriverCase& c = GetParam();
  ProcessOptions options;
  options.workingDirectory = dir_.Path();
  const ProcessResult r = RunTarvo(c.args, options);
  ASSERT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
  EXPECT_EQ(r.standardOutput, c.output);
  // Without a controlling terminal a screen run says so on standard error.
  const bool screen = std::find(c.args.begin(), c.args.end(), "/OC") != c.args.end();
  EXPECT_EQ(r.standardError, screen ? NoticeNoTerminal : "");
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  ASSERT_EQ(PathExists(dir_.Path("x.bmp")), c.symbolText.has_value());
  if (!c.symbolText) return;
  EXPECT_EQ(test::DecodeWithZbarimg(dir_.Path("x.bmp")), c.symbolText);
  const std::optional<test::ZxingResult> zxing = test::DecodeWithZxingReader(dir_.Path("x.bmp"));
  ASSERT_TRUE(zxing.has_value());
  EXPECT_EQ(zxing->bytes, *c.symbolText);
}

const std::string Capacity = std::string("ERROR_CAPACITY \n") + MessageCapacityOver;
const std::string SizeOverLine = "m_byModuleData size over \n";
const std::string SizeOver = SizeOverLine + MessageCapacityOver;
const std::string Missing02 = MessageMissingInputOrOutput;
const std::string LongName = [] {
  std::string name;
  while (name.size() < 3000) name += "./";
  return name + "x.bmp";
}();

const DriverCase DriverCases[] = {
    {"NoArguments", {}, Usage + MessageMissingParameters, 1, std::nullopt},
    {"TextWithoutOutput", {"/ITabc"}, Missing02, 1, std::nullopt},
    {"OutputWithoutInput", {"/OFx.bmp"}, Missing02, 1, std::nullopt},
    {"TextToFile", {"/ITabc", "/OFx.bmp"}, "", 0, "abc"},
    {"UnlistedArgumentsIgnored", {"abc", "/X", "/", "", "-ITx", "/ITabc", "/OFx.bmp"}, "", 0, "abc"},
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
    {"LongOutputNameKeptWhole", {"/ITabc", "/OF" + LongName}, "", 0, "abc"},
    {"LongOutputNameTraced",
     {"/ITabc", "/OF" + LongName, "/V39", "/D"},
     Settings(LongName) + "main 02 \n" + UsageAndHistory + "DecodeCommandlineText 3 abc\nmain 04 \nSaveImage 01\n" +
         SizeOverLine + "main 05 \nmain 06 \n" + MessageCapacityOver,
     2, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, Driver, ::testing::ValuesIn(DriverCases),
                         [](const ::testing::TestParamInfo<DriverCase>& test_info) { return std::string(test_info.param.name); });

TEST(DriverInput, TheScreenRunEndsAtTheEndOfInputOrAKey) {
  for (const char* input : {"", "k", "key and more"}) {
    ProcessOptions options;
    options.standardInput = input;
    const ProcessResult r = RunTarvo({"/ITabc", "/OC"}, options);
    EXPECT_EQ(r.exitStatus, 0) << '"' << input << '"';
    EXPECT_EQ(r.standardOutput, "");
  }
}

}  // namespace
}  // namespace tarvo
