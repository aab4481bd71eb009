/*
 * Checks the text reader end to end: bytes go into a temporary file, OpenTextFile gets a byte
 * limit, and ReadTextPiece fills a buffer until it returns 0. The parameterised cases compare the
 * delivered pieces with DOS text mode, where carriage returns vanish and 1Ah ends the input. The
 * limit tests read the counters kept in TextFile, and the last test looks at what a failed open
 * leaves behind.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::TempDir;
using test::WriteFileBytes;

// Every piece the reader delivers through a buffer of bufferSize bytes.
std::vector<std::string> ReadAllPieces(const std::string& path, int16_t bufferSize) {
  TextFile file;
  // EXPECT, because ASSERT_EQ compiles only in functions that return void. The limit of 1 MiB is
  // far above each case, so it never cuts the input here.
  EXPECT_EQ(OpenTextFile(file, path.c_str(), 1u << 20), 1);
  std::vector<std::string> pieces;
  std::vector<char> buffer(static_cast<size_t>(bufferSize));
  for (int16_t n; (n = ReadTextPiece(file, buffer.data(), bufferSize)) > 0;) {
    // The terminator sits at index n and must lie inside the buffer, so a piece holds at most
    // bufferSize - 1 bytes: 99 for a buffer of 100.
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
    pieces.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
  CloseTextFile(file);
  return pieces;
}

struct PieceCase {
  const char* name;
  std::string content;
  std::vector<std::string> pieces;
};

// GoogleTest finds this overload by its parameter type and prints the case name instead of dumping
// the object's bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class TextModeReading : public ::testing::TestWithParam<PieceCase> {};

TEST_P(TextModeReading, DeliversTheBytesOfDosTextMode) {
  TempDir dir;
  const std::string path = dir.Path("in.txt");
  WriteFileBytes(path, GetParam().content);
  EXPECT_EQ(ReadAllPieces(path, 100), GetParam().pieces);
}

// The literals are split after \x1A because a hex escape would otherwise take the following "ef"
// or "abc" as more digits. A line feed counts towards the piece: 98 characters and a line feed
// fill the 99 bytes, while 150 characters split into 99 and 51 plus the line feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextModeReading,
    ::testing::Values(
        PieceCase{"CrLfLines", "abc\r\nde\r\n", {"abc\n", "de\n"}},
        PieceCase{"LoneCarriageReturnsDropped", "a\rb\r\rc", {"abc"}},
        PieceCase{"LastLineWithoutLineFeed", "abc\nde", {"abc\n", "de"}},
        PieceCase{"CtrlZEndsTheInput", std::string("ab\ncd\x1A" "ef\n", 9), {"ab\n", "cd"}},
        PieceCase{"CtrlZAtTheStart", std::string("\x1A" "abc", 4), {}},
        PieceCase{"EmptyFile", "", {}},
        PieceCase{"LongLineInPiecesOf99",
                  std::string(150, 'x') + "\n",
                  {std::string(99, 'x'), std::string(51, 'x') + "\n"}},
        PieceCase{"LineOf98FitsOnePieceWithItsLineFeed",
                  std::string(98, 'y') + "\nz",
                  {std::string(98, 'y') + "\n", "z"}},
        PieceCase{"HighBytesUnchanged", "\x82\xa0\x8a\xbf\n", {"\x82\xa0\x8a\xbf\n"}}),
    [](const ::testing::TestParamInfo<PieceCase>& test_info) { return std::string(test_info.param.name); });

// More than the limit: the input ends after exactly that many bytes.
TEST(TextFileLimit, ReadingStopsAtTheByteLimit) {
  TempDir dir;
  const std::string path = dir.Path("in.txt");
  // Carriage returns count towards the limit though they are not delivered. Of the 150000 bytes
  // taken, 10 are 'a', 2 are dropped and 149988 are 'b', so 149998 arrive.
  WriteFileBytes(path, std::string(10, 'a') + "\r\r" + std::string(200000, 'b'));
  TextFile file;
  ASSERT_EQ(OpenTextFile(file, path.c_str(), 150000), 1);
  char piece[100];
  size_t stored = 0;
  for (int16_t n; (n = ReadTextPiece(file, piece, sizeof piece)) > 0;) stored += static_cast<size_t>(n);
  EXPECT_EQ(file.bOverLimit, 1);
  EXPECT_EQ(file.nBytesTaken, 150000u);
  EXPECT_EQ(stored, 150000u - 2);
  CloseTextFile(file);
}

TEST(TextFileLimit, AFileOfExactlyTheLimitIsReadWhole) {
  TempDir dir;
  const std::string path = dir.Path("in.txt");
  // A return of 0 means the end, so the first call has to read on past all 70000 dropped bytes
  // until it has something to deliver.
  WriteFileBytes(path, std::string(70000, '\r') + "xyz");
  TextFile file;
  ASSERT_EQ(OpenTextFile(file, path.c_str(), 70003), 1);
  char piece[100];
  EXPECT_EQ(ReadTextPiece(file, piece, sizeof piece), 3);
  EXPECT_STREQ(piece, "xyz");
  EXPECT_EQ(ReadTextPiece(file, piece, sizeof piece), 0);
  // Using up the limit exactly is not exceeding it; the flag needs at least one byte more in the
  // file.
  EXPECT_EQ(file.bOverLimit, 0);
  CloseTextFile(file);
}

TEST(TextFileOpen, MissingFileAndDirectoryCannotBeOpened) {
  TempDir dir;
  TextFile file;
  EXPECT_EQ(OpenTextFile(file, dir.Path("missing.txt").c_str(), 100), 0);
  // On Linux a plain open() for reading accepts a directory and only the read fails, so this
  // refusal has to be made at the open.
  EXPECT_EQ(OpenTextFile(file, dir.Path().c_str(), 100), 0);
  EXPECT_EQ(file.nHandle, -1);
}

}  // namespace
}  // namespace tarvo
