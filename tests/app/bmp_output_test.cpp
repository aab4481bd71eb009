// BMP files written by the real executable, read back by independent decoders.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/cp932.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::DecodeWithZbarimg;
using test::DecodeWithZxingReader;
using test::PathExists;
using test::ProcessOptions;
using test::ProcessResult;
using test::ReadFileBytes;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

// Expected standard output of a run whose image could not be written. It is compared as a whole
// with no newline added, so extra output would fail the tests.
const std::string BitmapFailure = std::string("make bitmap file error \n") + MessageSaveFailed;

// Reads a little-endian 32-bit number, starting from the highest byte at offset at + 3. Bytes 44
// 02 00 00 (hex) give 2 * 256 + 68 = 580. The cast keeps bytes of 0x80 and above from turning
// negative. Nothing is checked here, so the caller must know that four bytes exist at that offset.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// A scratch directory as the working directory of each run.
struct BmpRunFixture : ::testing::Test {
  TempDir dir;

  // notices: what a run that writes its file says on standard error.
  ProcessResult Run(const std::vector<std::string>& args, ProcessOptions options = {},
                    const std::string& notices = "") {
    // Replaces any directory the caller put in options, so relative names such as qr.bmp and
    // in.txt resolve inside dir.
    options.workingDirectory = dir.Path();
    ProcessResult r = RunTarvo(args, options);
    EXPECT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
    // A file not written is named on standard error, with the reason.
    if (r.exitStatus == 3) {
      // The program writes its messages in code page 932, so the UTF-8 literal is converted before
      // the search.
      EXPECT_NE(r.standardError.find(test::ToCp932("に書き込めません：")), std::string::npos) << r.standardError;
      // One newline means exactly one message line. On this path notices is not compared.
      EXPECT_EQ(std::count(r.standardError.begin(), r.standardError.end(), '\n'), 1) << r.standardError;
    } else {
      // Every other exit status, failures included, must give exactly the expected notices, which
      // by default means silence.
      EXPECT_EQ(r.standardError, notices);
    }
    return r;
  }
};

// One row of the table below. Rows are filled by position, so a new field belongs at the end with
// a default, as zbarReads has.
struct DecodeCase {
  const char* name;
  std::vector<std::string> args;  // /OFqr.bmp is added
  std::string input;              // the file in.txt, for /IFin.txt
  std::string decoded;
  const char* eccLevel;           // as ZXingReader names it
  uint32_t width;                 // the image side in pixels, 0 for any
  bool zbarReads = true;
};

// The notice on standard error of the cases whose value falls back.
std::string NoticeOf(const std::string& caseName) {
  // The lookup goes by case name, so renaming a row without changing it here makes Run expect
  // silence and fail. This row passes /L3 before /L4 and still ends at M: a bad value falls back
  // to the default, not to the earlier option.
  if (caseName == "LevelOutOfRangeIsM") return test::ToCp932("/L4：誤り訂正レベルは0～3です。1(M)を使います。\n");
  if (caseName == "VersionOutOfRangeIsAuto") return test::ToCp932("/V41：型番は1～40です。型番は自動で選びます。\n");
  if (caseName == "ModuleSizeOutOfRangeIsTwo") {
    return test::ToCp932("/S21：モジュールサイズは1～20です。2を使います。\n");
  }
  return "";
}

// googletest finds this by argument-dependent lookup and prints the case name in failures instead
// of a byte dump. It has to stay in the namespace of DecodeCase.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// BmpRunFixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class DecodedBmp : public BmpRunFixture, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodedBmp, HoldsTheSourceBytes) {
  const DecodeCase& c = GetParam();
  WriteFileBytes(dir.Path("in.txt"), c.input);
  std::vector<std::string> args = c.args;
  args.push_back("/OFqr.bmp");
  const ProcessResult r = Run(args, {}, NoticeOf(c.name));
  ASSERT_EQ(r.exitStatus, 0) << r.standardOutput;
  EXPECT_EQ(r.standardOutput, "");
  const std::string path = dir.Path("qr.bmp");
  const std::string file = ReadFileBytes(path);
  // 62 bytes are the 14-byte file header, the 40-byte info header and two 4-byte palette entries.
  // This must hold before U32At reads bytes 18 to 21.
  ASSERT_GE(file.size(), 62u);
  if (c.width != 0) {
    // The width follows the 14-byte file header and the 4-byte size field of the info header,
    // hence offset 18.
    EXPECT_EQ(U32At(file, 18), c.width);
  }

  const auto zxing = DecodeWithZxingReader(path);
  ASSERT_TRUE(zxing.has_value()) << "ZXingReader found no symbol";
  EXPECT_EQ(zxing->bytes, c.decoded);
  EXPECT_EQ(zxing->eccLevel, c.eccLevel);
  const auto zbar = DecodeWithZbarimg(path);
  // A false zbarReads drops the zbar checks but does not demand that zbar fails.
  if (c.zbarReads) {
    ASSERT_TRUE(zbar.has_value()) << "zbarimg found no symbol";
    EXPECT_EQ(*zbar, c.decoded);
  }
}

const std::string Line150(150, 'L');
// Shift_JIS: 漢字 (kanji mode), then alphanumeric and numeric runs.
const std::string Kanji = "\x8a\xbf\x8e\x9a" "ABC-123 0123456789";

// Width is (modules + 8) * pixels per module, with 4 quiet modules on either side and 17 + 4 *
// version modules. Version 1 at the default 4 pixels gives (21 + 8) * 4 = 116, and version 38 has
// 169 modules. /S65541 is 65536 + 5, so its low 16 bits give 5. The rows copy Line150 and Kanji,
// which must stay defined above the table.
const DecodeCase DecodeCases[] = {
    {"Hello", {"/ITHello"}, "", "Hello", "M", 116},
    {"Kanji", {"/IT" + Kanji}, "", Kanji, "M", 0},
    {"Numeric", {"/IT01234567890123456789"}, "", "01234567890123456789", "M", 0},
    {"DocomoTag", {"/KD", "/ITabc"}, "", "MATMSG:TO:;SUB:;BODY:abc;;", "M", 0},
    {"AuTag", {"/ka", "/ITabc"}, "", "MAILTO:\nBODY:abc", "M", 0},
    {"FileCrLf", {"/IFin.txt"}, "abc\r\nde\r\n", "abc\nde\n", "M", 0},
    {"FileCrLfAu", {"/IFin.txt", "/KA"}, "abc\r\nde\r\n", "MAILTO:\nBODY:abc de ", "M", 0},
    {"FileLongLine", {"/IFin.txt"}, Line150 + "\r\n", Line150 + "\n", "M", 0},
    {"EmptyFileAuIsThePrefix", {"/IFin.txt", "/KA"}, "", "MAILTO:\nBODY:", "M", 0},
    {"LevelH", {"/ITabc", "/L3"}, "", "abc", "H", 0},
    {"LevelWithoutDigitsIsL", {"/ITabc", "/L"}, "", "abc", "L", 0},
    {"LevelSignedAndTrailed", {"/ITabc", "/L+2x"}, "", "abc", "Q", 0},
    {"LevelOutOfRangeIsM", {"/ITabc", "/L3", "/L4"}, "", "abc", "M", 0},
    {"FixedVersionAndMask", {"/ITabc", "/V5", "/M6"}, "", "abc", "M", (37 + 8) * 4},
    {"VersionOutOfRangeIsAuto", {"/ITabc", "/V41"}, "", "abc", "M", 116},
    {"ModuleSizeTwenty", {"/ITabc", "/S20"}, "", "abc", "M", 29 * 20},
    {"ModuleSizeOutOfRangeIsTwo", {"/ITabc", "/S21"}, "", "abc", "M", 29 * 2},
    {"ModuleSizeLow16Bits", {"/ITabc", "/S65541"}, "", "abc", "M", 29 * 5},
    {"LaterModuleSizeWins", {"/ITabc", "/S3", "/S1"}, "", "abc", "M", 29},
    {"Version38", {"/ITabc", "/V38", "/S3"}, "", "abc", "M", (169 + 8) * 3},
    // zbar does not find a version-38 symbol at one pixel per module.
    {"Version38OnePixel", {"/ITabc", "/V38", "/S1"}, "", "abc", "M", 177, false},
};

// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DecodedBmp, ::testing::ValuesIn(DecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& test_info) { return std::string(test_info.param.name); });

// Neither decoder reads light-on-dark symbols; the reversed file is checked
// as the exact inverse of the plain one, and read with its palette swapped.
TEST_F(BmpRunFixture, ReversedImageIsThePlainOneInverted) {
  ASSERT_EQ(Run({"/ITReverse me", "/OFplain.bmp"}).exitStatus, 0);
  ASSERT_EQ(Run({"/ITReverse me", "/R", "/OFreversed.bmp"}).exitStatus, 0);
  const std::string plain = ReadFileBytes(dir.Path("plain.bmp"));
  std::string reversed = ReadFileBytes(dir.Path("reversed.bmp"));
  ASSERT_EQ(plain.size(), reversed.size());
  // Headers and palette must match, so the inversion lies in the pixel bits alone.
  EXPECT_EQ(reversed.substr(0, 62), plain.substr(0, 62));
  // Compares every byte after the palette, so any row padding must be inverted too.
  for (size_t i = 62; i < plain.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned char>(reversed[i]), static_cast<unsigned char>(~plain[i] & 0xFF)) << i;
  }
  EXPECT_FALSE(DecodeWithZbarimg(dir.Path("reversed.bmp")).has_value());
  // Swaps the two 4-byte palette entries at 54 and 58, which turns the inverted pixels
  // dark-on-light again without touching them.
  for (size_t i = 0; i < 4; ++i) std::swap(reversed[54 + i], reversed[58 + i]);
  WriteFileBytes(dir.Path("swapped.bmp"), reversed);
  EXPECT_EQ(DecodeWithZbarimg(dir.Path("swapped.bmp")).value_or("<none>"), "Reverse me");
  const auto zxing = DecodeWithZxingReader(dir.Path("swapped.bmp"));
  ASSERT_TRUE(zxing.has_value());
  EXPECT_EQ(zxing->bytes, "Reverse me");
}

TEST_F(BmpRunFixture, StandardInputIsReadToItsEnd) {
  ProcessOptions options;
  const std::string text = "text from a pipe, longer than a single line buffer of the reader: " + std::string(80, 'p');
  options.standardInput = text + "\n";
  const ProcessResult r = Run({"/IF/dev/stdin", "/OFqr.bmp"}, options);
  ASSERT_EQ(r.exitStatus, 0) << r.standardOutput;
  EXPECT_EQ(DecodeWithZbarimg(dir.Path("qr.bmp")).value_or("<none>"), text + "\n");
}

TEST_F(BmpRunFixture, AWriteFailingMidwayLeavesNoFile) {
  // Version 10 at 20 pixels is (57 + 8) * 20 = 1300 pixels square. Rows take 164 bytes, so the
  // file needs 62 + 1300 * 164 = 213262 bytes, more than any of these limits.
  for (long limit : {0L, 4096L, 100000L}) {
    ProcessOptions options;
    options.fileSizeLimit = limit;
    const ProcessResult r = Run({"/ITabc", "/V10", "/S20", "/OFqr.bmp"}, options);
    EXPECT_EQ(r.exitStatus, 3) << "limit " << limit;
    EXPECT_EQ(r.standardOutput, BitmapFailure);
    EXPECT_FALSE(PathExists(dir.Path("qr.bmp"))) << "limit " << limit;
  }
}

TEST_F(BmpRunFixture, AnExistingFileIsOverwrittenFromLengthZero) {
  WriteFileBytes(dir.Path("qr.bmp"), std::string(100000, 'z'));
  ASSERT_EQ(Run({"/ITabc", "/OFqr.bmp"}).exitStatus, 0);
  // 116 rows of 116 one-bit pixels, padded to 16 bytes, make 62 + 116 * 16 = 1918. Leftovers of
  // the longer old file would show in the size.
  EXPECT_EQ(ReadFileBytes(dir.Path("qr.bmp")).size(), 1918u);
}

TEST_F(BmpRunFixture, OnlyTheLastFileNameIsWritten) {
  ASSERT_EQ(Run({"/ITabc", "/OFa.bmp", "/OFb.bmp"}).exitStatus, 0);
  EXPECT_FALSE(PathExists(dir.Path("a.bmp")));
  EXPECT_TRUE(PathExists(dir.Path("b.bmp")));
}

TEST_F(BmpRunFixture, ADeviceThatFillsUpIsNotRemoved) {
  const std::string device = dir.Path("full");
  // Device 1,7 is /dev/full on Linux, where writes fail with no space left. Creating it needs
  // privileges, so the test is skipped without them.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod not permitted";
  const ProcessResult r = Run({"/ITabc", "/OF" + device});
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.standardOutput, BitmapFailure);
  struct stat info {};
  ASSERT_EQ(lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(BmpRunFixture, AFifoWhoseReaderLeavesIsNotRemoved) {
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets this open return before a writer exists. With a reader already there, the
  // program's own open of the pipe need not wait.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProcessResult r;
  // The image is larger than the pipe holds, so the writer blocks until the reader goes.
  std::thread run([&] { r = Run({"/ITabc", "/V10", "/S20", "/OF" + fifo}); });
  int waiting = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // FIONREAD counts unread bytes without consuming them, so the pipe keeps filling. The loop ends
  // at 65536 bytes, the usual Linux pipe capacity, or after 30 seconds.
  while (waiting < 65536 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ioctl(reader, FIONREAD, &waiting);
  }
  // Closing the last reader makes the blocked write fail. No ASSERT may stand between starting the
  // thread and joining it, because an early return would destroy a joinable thread and end the
  // test program.
  close(reader);
  // The thread assigns r, so r may be read only after the join.
  run.join();
  // Shows that data had reached the pipe before the reader left. The lower bound also admits a
  // pipe holding less than 65536 bytes, where the loop runs to its deadline.
  EXPECT_GE(waiting, 4096);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.standardOutput, BitmapFailure);
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace tarvo
