#include "output/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "tests/support/expected_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/png_image.h"
#include "tests/support/qr_decoders.h"
#include "tests/support/pattern_matrix.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zlib_inflate.h"

namespace tarvo {
namespace {

using test::DecodeWithZbar;
using test::DecodeWithZxing;
using test::FileSizeLimit;
using test::GrayImage;
using test::PathExists;
using test::PatternMatrix;
using test::PngReading;
using test::ReadFileBytes;
using test::ReadPngFile;
using test::TempDir;
using test::WriteFileBytes;

uint32_t BigEndianAt(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The file as its chunks should be, read without libpng: the signature;
// IHDR, pHYs, one or more IDAT chunks and IEND, in that order, each with the
// CRC of its type and data; no empty IDAT; the IDAT data one zlib stream
// that inflates to exactly side rows of a filter byte 0 and the row's pixels
// (compared with rows, the packed rows the image should hold).
void CheckChunks(const std::string& file, int side, const std::vector<uint8_t>& rows) {
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string order;
  std::vector<uint8_t> idat;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = BigEndianAt(file, at);
    ASSERT_LE(at + 12 + length, file.size()) << "a chunk runs past the end";
    const std::string type = file.substr(at + 4, 4);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(file.data() + at + 4);
    EXPECT_EQ(BigEndianAt(file, at + 8 + length), crc32(0, typeAndData, 4 + length)) << type << " at " << at;
    if (type == "IDAT") {
      EXPECT_GT(length, 0u) << "an empty IDAT at " << at;
      const auto data = file.begin() + static_cast<long>(at + 8);
      idat.insert(idat.end(), data, data + length);
      if (order.empty() || order.back() != 'D') order += 'D';
    } else {
      order += type == "IHDR" ? "H" : type == "pHYs" ? "p" : type == "IEND" ? "E" : "?";
    }
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
  EXPECT_EQ(order, "HpDE");
  std::vector<uint8_t> inflated;
  std::string error;
  ASSERT_TRUE(test::InflateZlib(idat, inflated, error)) << error;
  const size_t rowBytes = 1 + static_cast<size_t>((side + 7) / 8);
  ASSERT_EQ(inflated.size(), static_cast<size_t>(side) * rowBytes);
  EXPECT_TRUE(inflated == rows) << "the inflated rows differ from the image";
}

// The rows the file of enc should hold: each a filter byte 0, then the
// pixels eight to a byte, the first the highest bit, light 1 (the bits past
// the side too, as outside the symbol).
std::vector<uint8_t> ExpectedRows(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
  const int side = ImageSidePixels(enc, moduleSize);
  const size_t rowBytes = 1 + static_cast<size_t>((side + 7) / 8);
  std::vector<uint8_t> rows(static_cast<size_t>(side) * rowBytes, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < 8 * static_cast<int>(rowBytes - 1); ++x) {
      const bool dark =
          IsDarkPixel(enc, moduleSize, static_cast<int16_t>(x), static_cast<int16_t>(y)) != (reverse == 1);
      const size_t at = static_cast<size_t>(y) * rowBytes + 1 + static_cast<size_t>(x / 8);
      if (!dark) rows[at] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return rows;
}

struct PngFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.Path("qr.png");
  std::unique_ptr<FileWriteBuffer> buffer = std::make_unique<FileWriteBuffer>();
  std::unique_ptr<PngWriterState> state = std::make_unique<PngWriterState>();
  OutputFile output;

  int16_t Write(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
    return WritePngFile(*state, *buffer, output, enc, moduleSize, path.c_str(), ImageSidePixels(enc, moduleSize),
                        reverse);
  }

  // Reads the file back and checks its header and every pixel against the raster.
  std::optional<PngReading> ReadAndCompare(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
    std::string error;
    std::optional<PngReading> png = ReadPngFile(path, &error);
    EXPECT_TRUE(png.has_value()) << error;
    if (!png) return png;
    const int side = ImageSidePixels(enc, moduleSize);
    EXPECT_EQ(png->bitDepth, 1);
    EXPECT_EQ(png->colorType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(png->interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(png->pixelsPerMetreX, 3780u);
    EXPECT_EQ(png->pixelsPerMetreY, 3780u);
    EXPECT_EQ(png->image.width, side);
    EXPECT_EQ(png->image.height, side);
    if (png->image.width != side || png->image.height != side) return png;
    CheckChunks(ReadFileBytes(path), side, ExpectedRows(enc, moduleSize, reverse));
    int wrong = 0;
    for (int y = 0; y < side && wrong < 5; ++y) {
      for (int x = 0; x < side && wrong < 5; ++x) {
        const bool dark = IsDarkPixel(enc, moduleSize, static_cast<int16_t>(x), static_cast<int16_t>(y)) != (reverse == 1);
        const uint8_t expected = dark ? 0 : 255;
        const uint8_t got = png->image.pixels[static_cast<size_t>(y * side + x)];
        if (got != expected) {
          ++wrong;
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{got};
        }
      }
    }
    return png;
  }
};

struct SymbolCase {
  const char* name;
  std::string text;
  int16_t level;
  int16_t version;  // 0 for the smallest that fits
  int16_t moduleSize;
  int16_t reverse;
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

class PngOfSymbol : public PngFixture, public ::testing::WithParamInterface<SymbolCase> {};

// Each file is read back pixel for pixel, then by both decoders (a reversed
// image inverted first: neither reads light on dark).
TEST_P(PngOfSymbol, HoldsTheRasterAndDecodes) {
  const SymbolCase& c = GetParam();
  auto enc = std::make_unique<QrEncoder>();
  ASSERT_NE(EncodeSymbol(*enc, c.level, c.version, 1, -1, reinterpret_cast<const uint8_t*>(c.text.data()),
                         static_cast<int16_t>(c.text.size())),
            0);
  ASSERT_EQ(Write(*enc, c.moduleSize, c.reverse), 1);
  std::optional<PngReading> png = ReadAndCompare(*enc, c.moduleSize, c.reverse);
  ASSERT_TRUE(png.has_value());
  GrayImage image = png->image;
  if (c.reverse == 1) {
    for (uint8_t& p : image.pixels) p = static_cast<uint8_t>(255 - p);
  }
  const std::string expected = c.text;
  const test::DecodedSymbol zxing = DecodeWithZxing(image, c.moduleSize);
  ASSERT_TRUE(zxing.decoded) << zxing.error;
  EXPECT_EQ(std::string(zxing.bytes.begin(), zxing.bytes.end()), expected);
  EXPECT_EQ(zxing.eccLevel, c.level);
  const test::DecodedSymbol zbar = DecodeWithZbar(image, c.moduleSize >= 3 ? 2 : 1);
  ASSERT_TRUE(zbar.decoded) << zbar.error;
  EXPECT_EQ(std::string(zbar.bytes.begin(), zbar.bytes.end()), expected);
}

// Shift_JIS 漢字 (kanji mode) between alphanumeric and numeric runs.
const std::string Mixed = "ABC-123 \x8a\xbf\x8e\x9a 0123456789";

const SymbolCase SymbolCases[] = {
    {"Version1Byte", "Hello", 1, 0, 4, 0},
    {"Numeric", "01234567890123456789", 0, 0, 2, 0},
    {"AlphanumericLevelQ", "HTTP://EXAMPLE.ORG/QR", 2, 0, 5, 0},
    {"KanjiMixedLevelH", Mixed, 3, 0, 3, 0},
    {"Version7WithVersionInformation", "version information", 1, 7, 6, 0},
    {"Reversed", "light on dark", 1, 0, 4, 1},
    {"ReversedOddModuleSize", "light on dark", 0, 10, 7, 1},
    {"Version25ModuleSize20", std::string(300, 'q'), 0, 25, 20, 0},
    {"Version38", std::string(1200, 'z'), 1, 38, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PngOfSymbol, ::testing::ValuesIn(SymbolCases),
                         [](const ::testing::TestParamInfo<SymbolCase>& test_info) { return std::string(test_info.param.name); });

// Widths that end inside a byte, and one pixel per module.
TEST_F(PngFixture, EveryPixelFollowsIsDarkPixelAtAnyWidth) {
  for (int16_t side : {int16_t{21}, int16_t{25}, int16_t{169}}) {
    for (int16_t moduleSize : {int16_t{1}, int16_t{3}, int16_t{20}}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", module size " << moduleSize);
      const auto enc = PatternMatrix(side);
      ASSERT_EQ(Write(*enc, moduleSize, 0), 1);
      ReadAndCompare(*enc, moduleSize, 0);
    }
  }
}

// The compressed rows at every module size, light on dark too, for the
// sides of versions 1, 10 and 38 (the largest, at a few sizes).
TEST_F(PngFixture, EveryModuleSizeReadsBackInBothColourings) {
  struct SizeCase {
    int16_t side;
    std::vector<int16_t> moduleSizes;
  };
  std::vector<int16_t> all;
  for (int16_t m = 1; m <= 20; ++m) all.push_back(m);
  const SizeCase cases[] = {{21, all}, {57, all}, {169, {1, 7, 20}}};
  for (const SizeCase& c : cases) {
    const auto enc = PatternMatrix(c.side);
    for (int16_t moduleSize : c.moduleSizes) {
      for (int16_t reverse : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(::testing::Message() << "side " << c.side << ", module size " << moduleSize << ", reverse " << reverse);
        ASSERT_EQ(Write(*enc, moduleSize, reverse), 1);
        ReadAndCompare(*enc, moduleSize, reverse);
      }
    }
  }
}

// The 2000 letters and spaces of the side-by-side comparisons (bench/compare
// makes them with awk, whose numbers are doubles).
std::string ComparisonText() {
  const char letters[] = "abcdefghijklmnopqrstuvwxyz      ";
  double s = 2000;
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    s = std::fmod(s * 1103515245.0 + 12345.0, 2147483648.0);
    text += letters[static_cast<int>(s / 65536) % 32];
  }
  return text;
}

std::unique_ptr<QrEncoder> Encoded(const std::string& text, int16_t level, int16_t version) {
  auto enc = std::make_unique<QrEncoder>();
  EXPECT_NE(EncodeSymbol(*enc, level, version, 1, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            0);
  return enc;
}

std::string ExpectedPath(const std::string& name) { return std::string(TARVO_EXPECTED_DIR) + "/" + name; }

// A few whole files, byte for byte (TARVO_REGENERATE_EXPECTED=1 writes them
// anew after a deliberate change).
TEST_F(PngFixture, FilesAreThePinnedBytes) {
  struct Pinned {
    const char* name;
    std::string text;
    int16_t level;
    int16_t version;
    int16_t moduleSize;
    int16_t reverse;
  };
  const Pinned cases[] = {
      {"hello_s4.png", "Hello", 1, 0, 4, 0},
      {"kanji_mixed_level_h_s3.png", Mixed, 3, 0, 3, 0},
      {"version10_s7_reversed.png", "light on dark", 0, 10, 7, 1},
      {"comparison_text_s2.png", ComparisonText(), 0, 0, 2, 0},
  };
  for (const Pinned& c : cases) {
    SCOPED_TRACE(c.name);
    const auto enc = Encoded(c.text, c.level, c.version);
    ASSERT_EQ(Write(*enc, c.moduleSize, c.reverse), 1);
    ReadAndCompare(*enc, c.moduleSize, c.reverse);
    EXPECT_EQ(test::CompareWithExpectedFile(ExpectedPath(c.name), ReadFileBytes(path)), "");
  }
}

// The size of the file of each of a table of symbols at every module size:
// the comparison text at level L (version 33), a small symbol and the
// largest version.
TEST_F(PngFixture, SizesAreThePinnedOnes) {
  struct Sized {
    const char* name;
    std::unique_ptr<QrEncoder> enc;
  };
  Sized symbols[] = {{"comparison", Encoded(ComparisonText(), 0, 0)},
                     {"hello", Encoded("Hello", 1, 0)},
                     {"version38", Encoded(std::string(1200, 'z'), 1, 38)}};
  std::string table;
  for (const Sized& symbol : symbols) {
    for (int16_t moduleSize = 1; moduleSize <= 20; ++moduleSize) {
      if (symbol.enc->m_nSideModules > 150 && moduleSize > 6 && moduleSize % 7 != 6) continue;
      ASSERT_EQ(Write(*symbol.enc, moduleSize, 0), 1);
      table += std::string(symbol.name) + " /S" + std::to_string(moduleSize) + " " +
               std::to_string(ReadFileBytes(path).size()) + "\n";
    }
  }
  EXPECT_EQ(test::CompareWithExpectedFile(ExpectedPath("png_sizes.txt"), table), "");
}

// The writer's state keeps nothing of an earlier file that changes the
// next: an image comes out the same after itself and after another one.
TEST_F(PngFixture, AFileIsTheSameWhateverWasWrittenBefore) {
  const auto image = Encoded(ComparisonText(), 0, 0);
  ASSERT_EQ(Write(*image, 20, 0), 1);
  const std::string alone = ReadFileBytes(path);
  // The same image, and a shorter stream of as many hash slots.
  for (int16_t moduleSizeBefore : {int16_t{20}, int16_t{8}}) {
    ASSERT_EQ(Write(*image, moduleSizeBefore, 0), 1);
    ASSERT_EQ(Write(*image, 20, 0), 1);
    EXPECT_TRUE(ReadFileBytes(path) == alone) << "the file differs after one of module size " << moduleSizeBefore;
  }
}

TEST_F(PngFixture, AnExistingFileIsReplacedWhole) {
  WriteFileBytes(path, std::string(100000, 'z'));
  const auto enc = PatternMatrix(21);
  ASSERT_EQ(Write(*enc, 4, 0), 1);
  EXPECT_LT(ReadFileBytes(path).size(), 10000u);
  ReadAndCompare(*enc, 4, 0);
}

TEST_F(PngFixture, AnUncreatableNameWritesNothing) {
  const auto enc = PatternMatrix(21);
  const std::string missingDir = dir.Path("missing/qr.png");
  EXPECT_EQ(WritePngFile(*state, *buffer, output, *enc, 4, missingDir.c_str(), 116, 0), 0);
  EXPECT_FALSE(PathExists(dir.Path("missing")));
  EXPECT_EQ(WritePngFile(*state, *buffer, output, *enc, 4, "", 116, 0), 0);
}

// The limits fall in the header, in the first buffer and at the last bytes.
TEST_F(PngFixture, AWriteFailingAnywhereKeepsTheOldFileAndLeavesNoOther) {
  const auto enc = PatternMatrix(169);
  ASSERT_EQ(Write(*enc, 20, 0), 1);
  const auto whole = static_cast<rlim_t>(ReadFileBytes(path).size());
  ASSERT_GT(whole, rlim_t{5001});
  for (rlim_t limit : {rlim_t{10}, rlim_t{5000}, whole - 1}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    WriteFileBytes(path, "the old image");
    {
      FileSizeLimit fileSize(limit);
      EXPECT_EQ(Write(*enc, 20, 0), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), "the old image");
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
  }
}

TEST_F(PngFixture, AFailedWriteToADeviceLeavesTheDevice) {
  const std::string device = dir.Path("full");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod not permitted";
  const auto enc = PatternMatrix(21);
  EXPECT_EQ(WritePngFile(*state, *buffer, output, *enc, 4, device.c_str(), 116, 0), 0);
  EXPECT_TRUE(PathExists(device));
}

}  // namespace
}  // namespace tarvo
