/*
 * Writes matrices as SVG into a temporary directory and judges the result by reading the file
 * back. The text around the path is compared character for character, while the path's strokes are
 * replayed into a grid that must equal the matrix's dark modules. ExpectImage derives the expected
 * text from its arguments, so it must get the same matrix, module size and reverse flag as the
 * Write before it. The failure tests look instead for a result of 0 and for what is left on disk.
 */
#include "output/svg_writer.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "output/raster.h"
#include "qr/encode_symbol.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pattern_matrix.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::FileSizeLimit;
using test::PathExists;
using test::PatternMatrix;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The modules a path of one-module-wide horizontal strokes covers, read the
// way a renderer reads the commands M, m and h; rows of '0' and '1' over the
// whole image, quiet zone included. Anything else in the path fails the test.
std::vector<std::string> StrokedModules(const std::string& d, int imageModules) {
  // Indexed [row][column], the other way round from m_byModuleData, which takes the column first.
  std::vector<std::string> rows(static_cast<size_t>(imageModules), std::string(static_cast<size_t>(imageModules), '0'));
  double x = 0;
  double y = 0;
  const char* p = d.c_str();
  // Reads one number and moves p past it and the separators behind it. Without a number p stays
  // put and the value is 0; the caller's loop still ends, because each round consumes a command
  // character.
  auto number = [&p]() {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    EXPECT_NE(end, p) << "a number expected at: " << p;
    p = end;
    while (*p == ' ' || *p == ',') ++p;
    return value;
  };
  while (*p != 0) {
    const char command = *p++;
    if (command == 'M' || command == 'm') {
      const double a = number();
      const double b = number();
      // Lower-case m counts from where the last stroke ended: after "M4 4.5h21" the pen is at x
      // 25, and "m-21 2" takes it to (4, 6.5).
      x = command == 'M' ? a : x + a;
      y = command == 'M' ? b : y + b;
    } else if (command == 'h') {
      const double length = number();
      EXPECT_GT(length, 0);
      // A stroke one module wide reaches half a module to either side of its line, so y 4.5 covers
      // exactly row 4, which the cast below yields.
      EXPECT_EQ(y - static_cast<int>(y), 0.5) << "a stroke off the middle of a module row";
      const int row = static_cast<int>(y);
      for (int column = static_cast<int>(x); column < static_cast<int>(x + length); ++column) {
        if (row < 0 || row >= imageModules || column < 0 || column >= imageModules) {
          ADD_FAILURE() << "a stroke outside the image at (" << column << ", " << row << ")";
          return rows;
        }
        // Overlapping strokes would look the same when rendered, but they are refused so that each
        // dark module belongs to one run.
        EXPECT_EQ(rows[static_cast<size_t>(row)][static_cast<size_t>(column)], '0') << "painted twice";
        rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = '1';
      }
      x += length;
    } else {
      ADD_FAILURE() << "unexpected path command " << command;
      return rows;
    }
  }
  return rows;
}

// The expected grid, shifted by the quiet zone. The 4 here and the 8 in ExpectImage are literals,
// so a change of QuietZoneModules must reach them too.
std::vector<std::string> DarkModulesInImage(const QrEncoder& enc) {
  const int image = enc.m_nSideModules + 2 * QuietZoneModules;
  std::vector<std::string> rows(static_cast<size_t>(image), std::string(static_cast<size_t>(image), '0'));
  for (int y = 0; y < enc.m_nSideModules; ++y) {
    for (int x = 0; x < enc.m_nSideModules; ++x) {
      if (enc.m_byModuleData[x][y] != 0) rows[static_cast<size_t>(y + 4)][static_cast<size_t>(x + 4)] = '1';
    }
  }
  return rows;
}

// The path is built from dir, so dir has to be declared first; as the first member it is also
// destroyed last, after output.
struct SvgFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.Path("qr.svg");
  std::unique_ptr<FileWriteBuffer> buffer = std::make_unique<FileWriteBuffer>();
  OutputFile output;

  int16_t Write(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
    return WriteSvgFile(*buffer, output, enc, path.c_str(), ImageSidePixels(enc, moduleSize), reverse);
  }

  // The root element with the sizes, the background square, the path's
  // colour, then the path of exactly the dark modules.
  void ExpectImage(const QrEncoder& enc, int16_t moduleSize, int16_t reverse) {
    // A failed ASSERT in here leaves only this function; the calling test goes on.
    const std::string file = ReadFileBytes(path);
    const int modules = enc.m_nSideModules + 8;
    const std::string side = std::to_string(ImageSidePixels(enc, moduleSize));
    const std::string n = std::to_string(modules);
    // Reversing swaps the two colours and nothing else: the path strokes the dark modules either
    // way, so the expected grid doesn't depend on it.
    const std::string light = reverse == 1 ? "#000" : "#fff";
    const std::string dark = reverse == 1 ? "#fff" : "#000";
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
                             "\" viewBox=\"0 0 " + n + " " + n + "\" shape-rendering=\"crispEdges\">" +
                             "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"" + light + "\"/>" +
                             "<path stroke=\"" + dark + "\" d=\"";
    const std::string tail = "\"/></svg>\n";
    // Must come before the cuts below: with a shorter file the unsigned subtractions would wrap
    // around.
    ASSERT_GE(file.size(), head.size() + tail.size());
    ASSERT_EQ(file.substr(0, head.size()), head);
    ASSERT_EQ(file.substr(file.size() - tail.size()), tail);
    const std::string d = file.substr(head.size(), file.size() - head.size() - tail.size());
    ASSERT_EQ(d.find('"'), std::string::npos);
    EXPECT_EQ(StrokedModules(d, modules), DarkModulesInImage(enc));
  }
};

TEST_F(SvgFixture, ThePathPaintsExactlyTheDarkModules) {
  for (int16_t side : {int16_t{21}, int16_t{57}, int16_t{169}}) {
    for (int16_t reverse : {int16_t{0}, int16_t{1}}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << ", reverse " << reverse);
      const auto enc = PatternMatrix(side);
      ASSERT_EQ(Write(*enc, 3, reverse), 1);
      ExpectImage(*enc, 3, reverse);
    }
  }
}

// Rows that begin and end dark, a row without a dark module, and a matrix
// without any: the path is then empty.
TEST_F(SvgFixture, RunsAtTheEdgesAndEmptyRows) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 21;
  for (int x = 0; x < 21; ++x) enc->m_byModuleData[x][0] = 1;
  enc->m_byModuleData[0][2] = 1;
  enc->m_byModuleData[20][2] = 1;
  enc->m_byModuleData[20][20] = 1;
  ASSERT_EQ(Write(*enc, 20, 0), 1);
  ExpectImage(*enc, 20, 0);
  // Traced: h21 fills row 0 and ends at x 25; m-21 2 skips empty row 1; h1 ends at x 5, and m19 0
  // reaches x 24, column 20; m-1 18 steps back to that column in row 20.
  EXPECT_NE(ReadFileBytes(path).find("d=\"M4 4.5h21m-21 2h1m19 0h1m-1 18h1\""), std::string::npos);
  const auto blank = PatternMatrix(21);
  for (auto& column : blank->m_byModuleData) {
    for (auto& cell : column) cell = 0;
  }
  ASSERT_EQ(Write(*blank, 1, 0), 1);
  ExpectImage(*blank, 1, 0);
}

// The file grows with the runs, not the modules: a real version-33 symbol
// takes about seven bytes a run.
TEST_F(SvgFixture, AVersion33SymbolTakesFewBytesPerRun) {
  auto enc = std::make_unique<QrEncoder>();
  const std::string text(1500, 'k');
  ASSERT_NE(EncodeSymbol(*enc, 0, 33, 0, -1, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<int16_t>(text.size())),
            0);
  ASSERT_EQ(Write(*enc, 20, 0), 1);
  ExpectImage(*enc, 20, 0);
  int runs = 0;
  for (int y = 0; y < enc->m_nSideModules; ++y) {
    for (int x = 0; x < enc->m_nSideModules; ++x) {
      // A run starts at a dark module with a light one, or the matrix edge, to its left. Testing x
      // == 0 first keeps x - 1 from going below the array.
      if (enc->m_byModuleData[x][y] != 0 && (x == 0 || enc->m_byModuleData[x - 1][y] == 0)) ++runs;
    }
  }
  // The limit of 8 covers the whole file, so the fixed text around the path has to fit into the
  // spare byte per run.
  EXPECT_LT(ReadFileBytes(path).size(), static_cast<size_t>(runs) * 8);
}

TEST_F(SvgFixture, AnExistingFileIsReplacedWhole) {
  // Far longer than the new image, so a write that didn't drop the old contents would leave z's at
  // the end and fail the tail comparison.
  WriteFileBytes(path, std::string(100000, 'z'));
  const auto enc = PatternMatrix(21);
  ASSERT_EQ(Write(*enc, 4, 0), 1);
  ExpectImage(*enc, 4, 0);
}

TEST_F(SvgFixture, AnUncreatableNameWritesNothing) {
  const auto enc = PatternMatrix(21);
  const std::string missingDir = dir.Path("missing/qr.svg");
  EXPECT_EQ(WriteSvgFile(*buffer, output, *enc, missingDir.c_str(), 116, 0), 0);
  EXPECT_FALSE(PathExists(dir.Path("missing")));
  EXPECT_EQ(WriteSvgFile(*buffer, output, *enc, "", 116, 0), 0);
}

TEST_F(SvgFixture, AWriteFailingAnywhereKeepsTheOldFileAndLeavesNoOther) {
  const auto enc = PatternMatrix(169);
  ASSERT_EQ(Write(*enc, 20, 0), 1);
  const auto whole = static_cast<rlim_t>(ReadFileBytes(path).size());
  // Keeps the three limits distinct and rising: one inside the root element, one further on, one a
  // single byte short of the whole.
  ASSERT_GT(whole, rlim_t{5001});
  for (rlim_t limit : {rlim_t{10}, rlim_t{5000}, whole - 1}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    // Written before the limit applies, since its 13 bytes would already exceed the smallest one.
    WriteFileBytes(path, "the old image");
    {
      FileSizeLimit fileSize(limit);
      EXPECT_EQ(Write(*enc, 20, 0), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), "the old image");
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                       std::filesystem::directory_iterator());
    // The one entry is the old image; a leftover partial file would make it two.
    EXPECT_EQ(entries, 1);
  }
}

TEST_F(SvgFixture, AFailedWriteToADeviceLeavesTheDevice) {
  const std::string device = dir.Path("full");
  // On Linux this is the device that opens normally but fails each write for lack of space, so the
  // failure comes after the open. Creating it needs privileges, hence the skip.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod not permitted";
  const auto enc = PatternMatrix(21);
  EXPECT_EQ(WriteSvgFile(*buffer, output, *enc, device.c_str(), 116, 0), 0);
  EXPECT_TRUE(PathExists(device));
}

}  // namespace
}  // namespace tarvo
