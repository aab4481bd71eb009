#include "output/text_writer.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/half_block_text.h"
#include "tests/support/pattern_matrix.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::FileSizeLimit;
using test::HalfBlockText;
using test::PathExists;
using test::PatternMatrix;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

struct TextFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.Path("qr.txt");
  std::unique_ptr<FileWriteBuffer> buffer = std::make_unique<FileWriteBuffer>();
  OutputFile output;

  int16_t Write(const QrEncoder& enc, int16_t reverse) {
    return WriteTextFile(*buffer, output, enc, path.c_str(), reverse);
  }

  // The text read back is the image module for module, dark modules inked
  // (light ones when reversed), and a line's lower half below the image
  // blank.
  void ExpectImage(const QrEncoder& enc, int16_t reverse) {
    const HalfBlockText text = test::ParseHalfBlockText(ReadFileBytes(path));
    ASSERT_TRUE(text.wellFormed) << text.error;
    const int image = enc.m_nSideModules + 2 * QuietZoneModules;
    ASSERT_EQ(text.ink.size(), static_cast<size_t>((image + 1) / 2 * 2));
    for (size_t y = 0; y < text.ink.size(); ++y) {
      ASSERT_EQ(text.ink[y].size(), static_cast<size_t>(image)) << "row " << y;
      for (size_t x = 0; x < text.ink[y].size(); ++x) {
        const int dark = IsDarkPixel(enc, 1, static_cast<int16_t>(x), static_cast<int16_t>(y));
        const int inked = static_cast<int>(y) < image ? dark ^ reverse : 0;
        ASSERT_EQ(text.ink[y][x], inked) << "module " << x << ", " << y;
      }
    }
  }
};

// Odd image sides, as every symbol has, end on a line half below the image;
// an even side fills its last line.
TEST_F(TextFixture, TheTextRebuildsTheSymbolModuleForModule) {
  for (int16_t side : {int16_t{21}, int16_t{22}, int16_t{57}, int16_t{169}}) {
    for (int16_t reverse : {int16_t{0}, int16_t{1}}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", reverse " << reverse);
      const auto enc = PatternMatrix(side);
      ASSERT_EQ(Write(*enc, reverse), 1);
      ExpectImage(*enc, reverse);
    }
  }
}

TEST_F(TextFixture, ARealSymbolIsRebuilt) {
  auto enc = std::make_unique<QrEncoder>();
  const std::string text = "https://example.com/TARVO?text=half+blocks";
  ASSERT_EQ(EncodeSymbol(*enc, 1, 0, 1, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            1);
  ASSERT_EQ(Write(*enc, 0), 1);
  ExpectImage(*enc, 0);
}

// The four characters, the quiet zone and the blank half below the image,
// byte for byte.
TEST_F(TextFixture, ASmallMatrixByteForByte) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 3;
  const int dark[3][3] = {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}};  // [row][column]
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) enc->m_byModuleData[x][y] = static_cast<uint8_t>(dark[y][x]);
  }
  const std::string blank = "           \n";
  ASSERT_EQ(Write(*enc, 0), 1);
  EXPECT_EQ(ReadFileBytes(path), blank + blank + "    █▄▀    \n" + "     ▀▀    \n" + blank + blank);
  ASSERT_EQ(Write(*enc, 1), 1);
  const std::string full = "███████████\n";
  EXPECT_EQ(ReadFileBytes(path), full + full + "████ ▀▄████\n" + "█████▄▄████\n" + full + "▀▀▀▀▀▀▀▀▀▀▀\n");
}

TEST_F(TextFixture, AnExistingFileIsReplacedWhole) {
  WriteFileBytes(path, std::string(100000, 'z'));
  const auto enc = PatternMatrix(21);
  ASSERT_EQ(Write(*enc, 0), 1);
  ExpectImage(*enc, 0);
}

TEST_F(TextFixture, AnUncreatableNameWritesNothing) {
  const auto enc = PatternMatrix(21);
  const std::string missingDir = dir.Path("missing/qr.txt");
  EXPECT_EQ(WriteTextFile(*buffer, output, *enc, missingDir.c_str(), 0), 0);
  EXPECT_FALSE(PathExists(dir.Path("missing")));
  EXPECT_EQ(WriteTextFile(*buffer, output, *enc, "", 0), 0);
}

// A write that fails in the first buffer, in a later one or at the last
// byte leaves the old file as it was and no other file beside it.
TEST_F(TextFixture, AWriteFailingAnywhereKeepsTheOldFileAndLeavesNoOther) {
  const auto enc = PatternMatrix(169);
  ASSERT_EQ(Write(*enc, 0), 1);
  const auto whole = static_cast<rlim_t>(ReadFileBytes(path).size());
  ASSERT_GT(whole, rlim_t{3 * FileWriteBufferBytes});
  for (rlim_t limit : {rlim_t{10}, rlim_t{FileWriteBufferBytes + 1}, whole - 1}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    WriteFileBytes(path, "the old image");
    {
      FileSizeLimit fileSize(limit);
      EXPECT_EQ(Write(*enc, 0), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), "the old image");
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
  }
}

TEST_F(TextFixture, AFailedWriteToADeviceLeavesTheDevice) {
  const std::string device = dir.Path("full");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod not permitted";
  const auto enc = PatternMatrix(21);
  EXPECT_EQ(WriteTextFile(*buffer, output, *enc, device.c_str(), 0), 0);
  EXPECT_TRUE(PathExists(device));
}

}  // namespace
}  // namespace tarvo
