// PNG, SVG and text files written by the real executable: PNG and SVG checked
// by pngcheck and xmllint, the SVG rendered by rsvg-convert, both compared
// pixel for pixel with the BMP of the same run and read by zbarimg and
// ZXingReader; every format kept whole after a failed write.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/image_file_internal.h"
#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/cp932.h"
#include "tests/support/png_image.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::DecodeWithZbarimg;
using test::DecodeWithZxingReader;
using test::GrayImage;
using test::PathExists;
using test::ProcessOptions;
using test::ProcessResult;
using test::ReadFileBytes;
using test::ReadPngFile;
using test::RunProcess;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

const std::string SaveFailure = std::string("make bitmap file error \n") + MessageSaveFailed;

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// The pixels of a BMP file the program wrote (rows bottom-up, bit 0 black).
GrayImage BmpPixels(const std::string& file) {
  GrayImage image;
  if (file.size() < 62) return image;
  const int side = static_cast<int>(U32At(file, 18));
  const size_t stride = static_cast<size_t>((side + 31) / 32) * 4;
  if (file.size() != 62 + stride * static_cast<size_t>(side)) return image;
  image.width = side;
  image.height = side;
  for (int y = 0; y < side; ++y) {
    const size_t row = 62 + static_cast<size_t>(side - 1 - y) * stride;
    for (int x = 0; x < side; ++x) {
      const int bit = (static_cast<unsigned char>(file[row + static_cast<size_t>(x / 8)]) >> (7 - x % 8)) & 1;
      image.pixels.push_back(bit != 0 ? 255 : 0);
    }
  }
  return image;
}

// The first differing pixel, for the failure message; empty when equal.
std::string FirstDifference(const GrayImage& a, const GrayImage& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  }
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] != b.pixels[i]) {
      return "pixel (" + std::to_string(i % static_cast<size_t>(a.width)) + ", " +
             std::to_string(i / static_cast<size_t>(a.width)) + ")";
    }
  }
  return "";
}

struct ImageRunFixture : ::testing::Test {
  TempDir dir;

  ProcessResult Run(const std::vector<std::string>& args, ProcessOptions options = {}) {
    options.workingDirectory = dir.Path();
    ProcessResult r = RunTarvo(args, options);
    EXPECT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
    return r;
  }

  // Writes the image of args under name; true when the run succeeded quietly.
  bool Write(std::vector<std::string> args, const std::string& name) {
    args.push_back("/OF" + name);
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitStatus, 0) << name << ": " << r.standardOutput;
    EXPECT_EQ(r.standardOutput, "") << name;
    EXPECT_EQ(r.standardError, "") << name;
    return r.exitStatus == 0;
  }

  GrayImage PngPixels(const std::string& name) {
    std::string error;
    const auto png = ReadPngFile(dir.Path(name), &error);
    EXPECT_TRUE(png.has_value()) << name << ": " << error;
    return png ? png->image : GrayImage{};
  }

  // Both decoders read the named image file as the text.
  void ExpectDecoded(const std::string& name, const std::string& text, const char* eccLevel, bool zbarReads = true) {
    SCOPED_TRACE(name);
    const auto zxing = DecodeWithZxingReader(dir.Path(name));
    ASSERT_TRUE(zxing.has_value()) << "ZXingReader found no symbol";
    EXPECT_EQ(zxing->bytes, text);
    EXPECT_EQ(zxing->eccLevel, eccLevel);
    if (zbarReads) {
      EXPECT_EQ(DecodeWithZbarimg(dir.Path(name)).value_or("<none>"), text);
    }
  }
};

struct FormatCase {
  const char* name;
  std::vector<std::string> args;
  std::string decoded;   // empty for a reversed image, which neither decoder reads
  const char* eccLevel;  // as ZXingReader names it
  bool zbarReads = true;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class PngAndSvg : public ImageRunFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PngAndSvg, ShowTheBmpImageAndDecode) {
  const FormatCase& c = GetParam();
  ASSERT_TRUE(Write(c.args, "qr.bmp"));
  ASSERT_TRUE(Write(c.args, "qr.png"));
  ASSERT_TRUE(Write(c.args, "qr.svg"));

  const ProcessResult pngcheck = RunProcess("pngcheck", {"-q", dir.Path("qr.png")});
  EXPECT_EQ(pngcheck.exitStatus, 0) << pngcheck.standardOutput << pngcheck.standardError;
  const ProcessResult xmllint = RunProcess("xmllint", {"--noout", dir.Path("qr.svg")});
  EXPECT_EQ(xmllint.exitStatus, 0) << xmllint.standardError;
  const ProcessResult rsvg = RunProcess("rsvg-convert", {"-o", dir.Path("svg.png"), dir.Path("qr.svg")});
  ASSERT_EQ(rsvg.exitStatus, 0) << rsvg.standardError;

  const GrayImage bmp = BmpPixels(ReadFileBytes(dir.Path("qr.bmp")));
  ASSERT_GT(bmp.width, 0);
  EXPECT_EQ(FirstDifference(PngPixels("qr.png"), bmp), "") << "the PNG";
  EXPECT_EQ(FirstDifference(PngPixels("svg.png"), bmp), "") << "the SVG as rsvg-convert renders it";
  if (c.decoded.empty()) return;
  ExpectDecoded("qr.png", c.decoded, c.eccLevel, c.zbarReads);
  ExpectDecoded("svg.png", c.decoded, c.eccLevel, c.zbarReads);
}

// Shift_JIS: 漢字 (kanji mode), then alphanumeric and numeric runs.
const std::string Kanji = "\x8a\xbf\x8e\x9a" "ABC-123 0123456789";

const FormatCase FormatCases[] = {
    {"Hello", {"/ITHello"}, "Hello", "M"},
    {"NumericLevelL", {"/IT01234567890123456789", "/L0"}, "01234567890123456789", "L"},
    {"AlphanumericLevelQ", {"/ITHTTP://EXAMPLE.ORG/", "/L2", "/S7"}, "HTTP://EXAMPLE.ORG/", "Q"},
    {"KanjiLevelH", {"/IT" + Kanji, "/L3", "/S3"}, Kanji, "H"},
    {"Version10ModuleSize2", {"/ITabc", "/V10", "/S2"}, "abc", "M"},
    // zbar does not find a symbol at one pixel per module.
    {"Version10ModuleSize1", {"/ITabc", "/V10", "/S1"}, "abc", "M", false},
    {"Version20ModuleSize20", {"/IT" + std::string(200, 'w'), "/V20", "/S20"}, std::string(200, 'w'), "M"},
    {"Version38", {"/ITabc", "/V38", "/S3", "/L1"}, "abc", "M"},
    {"Reversed", {"/ITReverse me", "/R"}, "", "M"},
    {"ReversedVersion7", {"/ITReverse me", "/R", "/V7", "/S5"}, "", "M"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PngAndSvg, ::testing::ValuesIn(FormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& test_info) {
                           return std::string(test_info.param.name);
                         });

TEST(ImageFormatOfName, TheExtensionInAnyCaseChooses) {
  const struct {
    const char* name;
    ImageFormat format;
  } cases[] = {
      {"qr.png", ImageFormat::Png},  {"QR.PNG", ImageFormat::Png},     {"dir.svg/qr.Png", ImageFormat::Png},
      {"qr.svg", ImageFormat::Svg},  {"qr.SvG", ImageFormat::Svg},     {".svg", ImageFormat::Svg},
      {"qr.bmp", ImageFormat::Bmp},  {"qr", ImageFormat::Bmp},         {"", ImageFormat::Bmp},
      {"qr.png.bmp", ImageFormat::Bmp}, {"qr.svgz", ImageFormat::Bmp}, {"qrpng", ImageFormat::Bmp},
      {"qr.pn", ImageFormat::Bmp},   {"png", ImageFormat::Bmp},
      {"qr.txt", ImageFormat::Text}, {"QR.TXT", ImageFormat::Text},   {"qr.svg.Txt", ImageFormat::Text},
      {"qr.txt.bmp", ImageFormat::Bmp}, {"qrtxt", ImageFormat::Bmp},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageFormatOfName(c.name), c.format) << c.name;
}

TEST_F(ImageRunFixture, TheNameChoosesTheFormat) {
  ASSERT_TRUE(Write({"/ITabc"}, "A.PNG"));
  ASSERT_TRUE(Write({"/ITabc"}, "b.Svg"));
  ASSERT_TRUE(Write({"/ITabc"}, "c.png.bmp"));
  ASSERT_TRUE(Write({"/ITabc"}, "d.svg.TXT"));
  EXPECT_EQ(ReadFileBytes(dir.Path("A.PNG")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(ReadFileBytes(dir.Path("b.Svg")).substr(0, 5), "<svg ");
  EXPECT_EQ(ReadFileBytes(dir.Path("c.png.bmp")).substr(0, 2), "BM");
  EXPECT_EQ(ReadFileBytes(dir.Path("d.svg.TXT")).substr(0, 30), std::string(29, ' ') + "\n");
}

// Letters and spaces of a fixed pseudo-random sequence: a symbol whose PNG
// file takes several writes of the buffer.
std::string MixedLetters(size_t count) {
  std::string text;
  uint32_t s = 2000;
  for (size_t i = 0; i < count; ++i) {
    s = s * 1103515245u + 12345u;
    text += "abcdefghijklmnopqrstuvwxyz      "[(s >> 16) % 32];
  }
  return text;
}

// The file size limit stops the writes of the new image at once, after the
// first buffer and at the last bytes: the old file stays as it was, and the
// run says so on standard output alone.
TEST_F(ImageRunFixture, AFailedWriteKeepsTheOldFile) {
  const std::vector<std::string> args = {"/IT" + MixedLetters(2000), "/L0", "/S20"};
  for (const std::string name : {"qr.png", "qr.svg", "qr.txt"}) {
    ASSERT_TRUE(Write(args, name));
    const long whole = static_cast<long>(ReadFileBytes(dir.Path(name)).size());
    ASSERT_GT(whole, 2 * 4096L) << name;
    for (long limit : {0L, 4096L + 100L, whole - 1}) {
      SCOPED_TRACE(name + ", limit " + std::to_string(limit));
      WriteFileBytes(dir.Path(name), "the old image");
      ProcessOptions options;
      options.fileSizeLimit = limit;
      std::vector<std::string> failing = args;
      failing.push_back("/OF" + name);
      const ProcessResult r = Run(failing, options);
      EXPECT_EQ(r.exitStatus, 3);
      EXPECT_EQ(r.standardOutput, SaveFailure);
      EXPECT_EQ(r.standardError, test::ToCp932(name + "に書き込めません：ファイルが大きすぎます\n"));
      EXPECT_EQ(ReadFileBytes(dir.Path(name)), "the old image");
    }
  }
}

TEST_F(ImageRunFixture, AnUncreatableNameIsASaveFailure) {
  for (const char* name : {"missing/qr.png", "missing/qr.svg", "missing/qr.txt"}) {
    const ProcessResult r = Run({"/ITabc", std::string("/OF") + name});
    EXPECT_EQ(r.exitStatus, 3) << name;
    EXPECT_EQ(r.standardOutput, SaveFailure) << name;
  }
  EXPECT_FALSE(PathExists(dir.Path("missing")));
}

// Without a controlling terminal the screen run says so and still succeeds.
// The largest symbol at the largest module size in every format, with a
// stack of 64 KB: the writers' state lies in the run's record, not on the
// stack. (Sanitizer builds need more stack for themselves.)
TEST_F(ImageRunFixture, EveryFormatIsWrittenWithinA64KilobyteStack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own frames need more stack";
#endif
  ProcessOptions options;
  options.stackLimit = 64L * 1024;
  for (const char* name : {"big.bmp", "big.png", "big.svg", "big.txt"}) {
    SCOPED_TRACE(name);
    const ProcessResult run = RunTarvo({"/ITabc", "/V38", "/S20", "/OF" + dir.Path(name)}, options);
    EXPECT_EQ(run.termSignal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_GT(ReadFileBytes(dir.Path(name)).size(), 10000u);
  }
}

TEST_F(ImageRunFixture, TheScreenIsDrawnBesideAPngSvgOrTextFile) {
  for (const char* name : {"qr.png", "qr.svg", "qr.txt"}) {

    const ProcessResult r = Run({"/ITabc", "/OC", std::string("/OF") + name});
    EXPECT_EQ(r.exitStatus, 0) << name;
    EXPECT_EQ(r.standardOutput, "") << name;
    EXPECT_EQ(r.standardError, NoticeNoTerminal) << name;
  }
  ExpectDecoded("qr.png", "abc", "M");
}

}  // namespace
}  // namespace tarvo
