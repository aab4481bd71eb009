/*
 * Writes 1-bit BMP images through WriteBmpFile into a temporary directory, reads them back and
 * checks the bytes. Fixed expected values cover the 62 bytes before the pixels, while the pixel
 * rows are compared with the matrix or with PerPixelRows, a slow reference that asks IsDarkPixel
 * for one pixel at a time. Most tests go through the fixture's Write, which works out the image
 * side; those that need an odd side or a failing write call WriteBmpFile directly. The last tests
 * cover what happens to a file, link or device already at the path. A return of 1 means written, 0
 * failed.
 */
#include "output/bmp_writer.h"
#include "output/bmp_writer_internal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/raster.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pattern_matrix.h"
#include "tests/support/temp_dir.h"
#include "tests/support/random.h"

namespace tarvo {
namespace {

using test::FileSizeLimit;
using test::NextRandom;

using test::PathExists;
using test::PatternMatrix;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Without the cast a byte from 80h up could be negative where char is signed, and b >> 4 would
    // index before the digits.
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Reads four bytes as a little-endian number, highest byte first: 7E 07 00 00 gives 7 * 256 + 126
// = 1918. The caller must make sure that at + 3 lies inside the string.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// The stored bit of pixel (x, y), (0, 0) the top-left corner of the image.
int StoredBit(const std::string& file, int side, int x, int y) {
  // Rows are padded to whole groups of 32 pixels: a side of 116 needs 4 groups, so 16 bytes.
  const int stride = ((side + 31) / 32) * 4;
  // The bottom row is stored first, hence side - 1 - y. With side 116, pixel (0, 0) lies in the
  // last stored row, at 62 + 115 * 16 = 1902, in the top bit of that byte. An x past the side but
  // inside the stride reads a padding bit.
  const size_t at = 62 + static_cast<size_t>((side - 1 - y) * stride + x / 8);
  return (static_cast<unsigned char>(file[at]) >> (7 - x % 8)) & 1;
}

// The path is built from dir, so dir has to be declared first. The buffer and output are shared by
// all writes of one test, so a test that writes repeatedly also checks that they can be used
// again.
struct BmpFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.Path("qr.bmp");
  std::unique_ptr<FileWriteBuffer> buffer = std::make_unique<FileWriteBuffer>();
  OutputFile output;

  std::string Write(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
    const int16_t side = ImageSidePixels(enc, moduleSize);
    // An EXPECT, because ASSERT macros cannot be used in a function that returns a value. After a
    // failed write the file is still read, and the caller's checks run on whatever is there.
    EXPECT_EQ(WriteBmpFile(*buffer, output, enc, moduleSize, path.c_str(), side, reverse), 1);
    return ReadFileBytes(path);
  }
};

TEST_F(BmpFixture, Version1AtModuleSize4HasTheseHeaders) {
  const std::string file = Write(*PatternMatrix(21), 4, 0);
  // The side is (21 + 8) * 4 = 116 pixels and a row takes 16 bytes, so 62 + 116 * 16 = 1918. In
  // the header this shows as 7E 07, the side as 74h and the pixel bytes, 1856, as 40 07.
  ASSERT_EQ(file.size(), 1918u);
  EXPECT_EQ(Hex(file.substr(0, 62)),
            "42 4D 7E 07 00 00 00 00 00 00 3E 00 00 00 "
            "28 00 00 00 74 00 00 00 74 00 00 00 01 00 01 00 00 00 00 00 40 07 00 00 "
            "C4 0E 00 00 C4 0E 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 FF FF FF 00");
}

TEST_F(BmpFixture, Version3AtModuleSize4HasTheseSizeFields) {
  const std::string file = Write(*PatternMatrix(29), 4, 0);
  // Here (29 + 8) * 4 = 148 pixels need 5 groups of 32, or 20 bytes a row: 148 * 20 = 2960 pixel
  // bytes (0B90h), 3022 (0BCEh) with the headers.
  ASSERT_EQ(file.size(), 3022u);
  EXPECT_EQ(Hex(file.substr(2, 4)), "CE 0B 00 00");
  EXPECT_EQ(Hex(file.substr(18, 8)), "94 00 00 00 94 00 00 00");
  EXPECT_EQ(Hex(file.substr(34, 4)), "90 0B 00 00");
}

TEST_F(BmpFixture, LargestImageSizeFields) {
  const std::string file = Write(*PatternMatrix(169), 20, 0);
  // The side is (169 + 8) * 20 = 3540 pixels, a row 111 groups or 444 bytes, and 444 * 3540 =
  // 1571760. These sizes need more than 16 bits, which the smaller images never show.
  EXPECT_EQ(U32At(file, 18), 3540u);
  EXPECT_EQ(U32At(file, 34), 1571760u);
  EXPECT_EQ(U32At(file, 2), 1571822u);
  EXPECT_EQ(file.size(), 1571822u);
}

// Every pixel bit, the padding bits included, against the matrix itself.
TEST_F(BmpFixture, PixelRowsShowTheMatrixBottomUpInsideTheQuietZone) {
  // The three sizes give sides of 29, 87 and 116 pixels, with 3, 9 and 12 padding bits at the end
  // of each row.
  for (int16_t moduleSize : {int16_t{1}, int16_t{3}, int16_t{4}}) {
    const auto enc = PatternMatrix(21);
    const std::string file = Write(*enc, moduleSize, 0);
    const int side = (21 + 8) * moduleSize;
    const int stride = ((side + 31) / 32) * 4;
    ASSERT_EQ(file.size(), 62u + static_cast<size_t>(stride * side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < stride * 8; ++x) {
        // Takes a pixel back to its module, less the quiet zone of 4. At size 3, pixel 12 is the
        // first of column 0 and pixel 11 gives -1, which is quiet zone. Padding pixels come out at
        // column 21 or more and so are expected light.
        const int column = x / moduleSize - 4;
        const int row = y / moduleSize - 4;
        const bool inSymbol = column >= 0 && row >= 0 && column < 21 && row < 21;
        const int expected = inSymbol && enc->m_byModuleData[column][row] ? 0 : 1;
        ASSERT_EQ(StoredBit(file, side, x, y), expected) << "size " << moduleSize << " x " << x << " y " << y;
      }
    }
  }
}

// A matrix of the given side with random dark modules; the cells past the
// side hold dark values too, which no pixel may show.
std::unique_ptr<QrEncoder> RandomMatrix(int16_t side, uint32_t seed) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = side;
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      NextRandom(seed);
      // A cell outside the side is 1, so a writer that reads too far draws dark pixels where light
      // ones are expected, and the comparison fails.
      enc->m_byModuleData[x][y] = (x < side && y < side) ? static_cast<uint8_t>((seed >> 16) % 2) : 1;
    }
  }
  return enc;
}

// The pixel rows as the plain writer makes them: every pixel, padding
// included, asked of IsDarkPixel, 32 at a time, the bottom row first.
std::string PerPixelRows(const QrEncoder& enc, int16_t moduleSize, int16_t side, int16_t reverse) {
  const int groups = (side + 31) / 32;
  std::string rows;
  for (int y = side - 1; y >= 0; --y) {
    for (int g = 0; g < groups; ++g) {
      uint8_t group[4] = {0, 0, 0, 0};
      for (int i = 0; i < 32; ++i) {
        int bit = IsDarkPixel(enc, moduleSize, static_cast<int16_t>(32 * g + i), static_cast<int16_t>(y)) ? 0 : 1;
        // Padding bits are flipped along with the pixels, so reversed rows are expected to end in
        // 0 bits.
        if (reverse == 1) bit ^= 1;
        // Shifts the earlier pixels up, so the first of each eight ends in the top bit: one light
        // pixel followed by seven dark ones gives 80h.
        group[i / 8] = static_cast<uint8_t>(group[i / 8] * 2 + bit);
      }
      rows.append(reinterpret_cast<const char*>(group), 4);
    }
  }
  return rows;
}

struct WriterCase {
  int16_t side;
  std::vector<int16_t> moduleSizes;
};

// Every version's side class: one word of 32 pixels or many, padding or none.
TEST_F(BmpFixture, PixelRowsMatchThePerPixelWriter) {
  std::vector<int16_t> allSizes;
  for (int16_t m = 1; m <= 20; ++m) allSizes.push_back(m);
  const WriterCase cases[] = {
      {21, allSizes}, {25, allSizes}, {29, allSizes}, {45, allSizes}, {57, {1, 2, 3, 5, 8, 13, 20}},
      {101, {1, 4, 7, 16}}, {149, {1, 3, 20}}, {169, {1, 2, 9, 20}},
  };
  uint32_t seed = 1;
  for (const WriterCase& c : cases) {
    // Each case takes the next seed, so no two matrices start from the same one.
    const auto enc = RandomMatrix(c.side, seed++);
    for (const int16_t moduleSize : c.moduleSizes) {
      for (int16_t reverse = 0; reverse <= 1; ++reverse) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " size " + std::to_string(moduleSize) + " reverse " +
                     std::to_string(reverse));
        const std::string file = Write(*enc, moduleSize, reverse);
        const int16_t side = ImageSidePixels(*enc, moduleSize);
        const std::string expected = PerPixelRows(*enc, moduleSize, side, reverse);
        ASSERT_EQ(file.size(), 62 + expected.size());
        // Compares everything after the headers. As a plain true or false, a mismatch does not
        // print both strings, which can be over a megabyte long.
        ASSERT_TRUE(file.compare(62, std::string::npos, expected) == 0);
      }
    }
  }
}

// A side handed in that is not the raster's own still gives, pixel for
// pixel, what IsDarkPixel answers: cut inside a module, or light beyond.
TEST_F(BmpFixture, AnyImageSideFollowsIsDarkPixel) {
  const auto enc = RandomMatrix(21, 77);
  // The raster's own sides for these module sizes are 29, 87 and 116, so none of the values here
  // matches. Side 37 at size 3 ends after the first of the three pixels of column 8; side 300 runs
  // past the raster at every size.
  for (const int16_t side : {int16_t{1}, int16_t{37}, int16_t{70}, int16_t{117}, int16_t{300}}) {
    for (const int16_t moduleSize : {int16_t{1}, int16_t{3}, int16_t{4}}) {
      SCOPED_TRACE("side " + std::to_string(side) + " size " + std::to_string(moduleSize));
      ASSERT_EQ(WriteBmpFile(*buffer, output, *enc, moduleSize, path.c_str(), side, 0), 1);
      const std::string file = ReadFileBytes(path);
      ASSERT_TRUE(file.compare(62, std::string::npos, PerPixelRows(*enc, moduleSize, side, 0)) == 0);
    }
  }
}

// Rows wider than the writer packs at once (448 bytes, 3584 pixels) go out
// pixel by pixel and must give the same bytes.
TEST_F(BmpFixture, RowsTooWideToPackFollowIsDarkPixel) {
  const auto enc = RandomMatrix(21, 78);
  // 3584 pixels fill exactly 448 bytes, with no padding; 3585 need 452, the first width over the
  // limit. The raster's own side is 29 * 130 = 3770, so the first two sides cut it short and 4000
  // goes beyond it.
  for (const int16_t side : {int16_t{3584}, int16_t{3585}, int16_t{4000}}) {
    for (const int16_t reverse : {int16_t{0}, int16_t{1}}) {
      const int16_t moduleSize = 130;
      SCOPED_TRACE("side " + std::to_string(side) + " reverse " + std::to_string(reverse));
      ASSERT_EQ(WriteBmpFile(*buffer, output, *enc, moduleSize, path.c_str(), side, reverse), 1);
      const std::string file = ReadFileBytes(path);
      ASSERT_TRUE(file.compare(62, std::string::npos, PerPixelRows(*enc, moduleSize, side, reverse)) == 0);
    }
  }
}

TEST_F(BmpFixture, QuietZoneRowsAndPaddingAreLight) {
  const auto enc = PatternMatrix(21);
  const std::string plain = Write(*enc, 4, 0);
  // The first 16 stored rows (the bottom quiet zone) are all FFh, padding included.
  EXPECT_EQ(plain.substr(62, 16 * 16), std::string(16 * 16, '\xFF'));
  // Each 116-pixel row ends in 12 padding bits: the low nibble of byte 14 and byte 15.
  for (int row = 0; row < 116; ++row) {
    // 116 pixels are 14 whole bytes and 4 bits, so byte 14 holds the last four pixels in its high
    // nibble.
    const size_t at = 62 + static_cast<size_t>(row) * 16;
    EXPECT_EQ(static_cast<unsigned char>(plain[at + 14]) & 0x0F, 0x0F);
    EXPECT_EQ(static_cast<unsigned char>(plain[at + 15]), 0xFF);
  }
}

TEST_F(BmpFixture, ReverseInvertsEveryPixelBitAndKeepsTheHeaders) {
  const auto enc = PatternMatrix(25);
  const std::string plain = Write(*enc, 3, 0);
  const std::string reversed = Write(*enc, 3, 1);
  ASSERT_EQ(reversed.size(), plain.size());
  EXPECT_EQ(reversed.substr(0, 62), plain.substr(0, 62));
  // Starts behind the headers and runs to the end of the file, so padding bits must be inverted
  // too. The colour table stays the same; only the stored bits carry the reversal.
  for (size_t i = 62; i < plain.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned char>(reversed[i]), static_cast<unsigned char>(~plain[i] & 0xFF)) << i;
  }
}

TEST_F(BmpFixture, AnExistingFileIsOverwrittenFromLengthZero) {
  // The old content is longer than the new image, so a tail left over from it would show in the
  // size.
  WriteFileBytes(path, std::string(5000, 'z'));
  EXPECT_EQ(Write(*PatternMatrix(21), 4, 0).size(), 1918u);
}

TEST_F(BmpFixture, AnUncreatableNameWritesNothing) {
  const auto enc = PatternMatrix(21);
  const std::string missingDir = dir.Path("missing/qr.bmp");
  EXPECT_EQ(WriteBmpFile(*buffer, output, *enc, 4, missingDir.c_str(), 116, 0), 0);
  // The missing directory must not be created on the way to the failure.
  EXPECT_FALSE(PathExists(dir.Path("missing")));
  EXPECT_EQ(WriteBmpFile(*buffer, output, *enc, 4, "", 116, 0), 0);
}

TEST_F(BmpFixture, AWriteFailingMidwayKeepsTheOldFileAndLeavesNoOther) {
  WriteFileBytes(path, "the old image");
  const auto enc = PatternMatrix(57);
  {
    // The image would take 62 + 164 * 1300 = 213262 bytes, so the limit is hit after part of it is
    // written. The block ends the limit's lifetime before the checks below.
    FileSizeLimit limit(100000);
    EXPECT_EQ(WriteBmpFile(*buffer, output, *enc, 20, path.c_str(), ImageSidePixels(*enc, 20), 0), 0);
  }
  EXPECT_EQ(ReadFileBytes(path), "the old image");
  const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                     std::filesystem::directory_iterator());
  // Only the old image may remain; a partly written file under another name would make this 2.
  EXPECT_EQ(entries, 1);
}

TEST_F(BmpFixture, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
  WriteFileBytes(dir.Path("target.bmp"), std::string(5000, 'z'));
  // The link's target is relative, so it resolves inside the temporary directory, where target.bmp
  // was just written.
  ASSERT_EQ(symlink("target.bmp", path.c_str()), 0);
  EXPECT_EQ(Write(*PatternMatrix(21), 4, 0).size(), 1918u);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFileBytes(dir.Path("target.bmp")).size(), 1918u);
}

// A full-disk device node of its own: the writes fail, the node stays.
TEST_F(BmpFixture, AFailedWriteToADeviceLeavesTheDevice) {
  const std::string device = dir.Path("full");
  // Device 1, 7 is Linux's full device, on which every write fails for lack of space. Making a
  // node needs privileges, so the test is skipped where they are missing.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod not permitted";
  const auto enc = PatternMatrix(21);
  EXPECT_EQ(WriteBmpFile(*buffer, output, *enc, 4, device.c_str(), 116, 0), 0);
  // Cleaning up after the failure must not remove a node that the writer did not create.
  EXPECT_TRUE(PathExists(device));
}

}  // namespace
}  // namespace tarvo
