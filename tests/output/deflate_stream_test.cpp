#include "output/deflate_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/expected_file.h"
#include "tests/support/random.h"
#include "tests/support/zlib_inflate.h"

namespace tarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Everything the stream hands its sink, and the size of each piece.
struct Collected {
  Bytes bytes;
  std::vector<size_t> pieces;
};

void Collect(void* context, const char* bytes, size_t count) {
  Collected& c = *static_cast<Collected*>(context);
  c.bytes.insert(c.bytes.end(), bytes, bytes + count);
  c.pieces.push_back(count);
}

struct RowRun {
  Bytes row;
  uint32_t count;
};

// The searches the PNG writer uses, a thorough one and none at all.
const DeflateSearch NoSearch = {1024, 5, 0, 32};
const DeflateSearch Searches[] = {{DeflateHashSlots, 8, 32, 258}, {DeflateHashSlots, 4, 64, 32},
                                  {DeflateHashSlots, 5, 16, 32}, {DeflateHashSlots, 6, 64, 32},
                                  {2048, 8, 64, 8}, NoSearch};

// Deflates the runs, inflates the result, and checks it gives back every byte.
Collected RoundTrip(const std::vector<RowRun>& runs, const DeflateSearch& search = Searches[0]) {
  auto stream = std::make_unique<DeflateStream>();
  Collected collected;
  StartDeflateStream(*stream, Collect, &collected, search);
  Bytes expected;
  for (const RowRun& run : runs) {
    DeflateRepeatedRow(*stream, run.row.data(), run.row.size(), run.count);
    for (uint32_t c = 0; c < run.count; ++c) expected.insert(expected.end(), run.row.begin(), run.row.end());
  }
  FinishDeflateStream(*stream);
  Bytes inflated;
  std::string error;
  EXPECT_TRUE(test::InflateZlib(collected.bytes, inflated, error)) << error;
  EXPECT_EQ(inflated.size(), expected.size());
  EXPECT_TRUE(inflated == expected) << "the inflated bytes differ";
  return collected;
}

Bytes RandomBytes(size_t length, uint32_t seed) {
  Bytes b(length);
  for (uint8_t& byte : b) byte = static_cast<uint8_t>(test::NextRandom(seed) >> 24);
  return b;
}

// A pixel row of random modules moduleSize pixels wide, eight pixels to a
// byte, after a filter byte of 0, as the PNG writer packs them.
Bytes ModuleRow(int modules, int moduleSize, uint32_t& seed) {
  const int pixels = modules * moduleSize;
  Bytes row(1 + static_cast<size_t>((pixels + 7) / 8), 0);
  for (int m = 0; m < modules; ++m) {
    if ((test::NextRandom(seed) >> 30) & 1u) continue;
    for (int x = m * moduleSize; x < (m + 1) * moduleSize; ++x) {
      row[static_cast<size_t>(1 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return row;
}

struct RowCase {
  const char* name;
  size_t length;
  uint32_t count;
  int kind;  // 0 random bytes, 1 all zero, 2 a short pattern
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class OneRow : public ::testing::TestWithParam<RowCase> {};

// Twice in a row, so that the second run's search finds the first.
TEST_P(OneRow, InflatesToItsCopies) {
  const RowCase& c = GetParam();
  Bytes row = c.kind == 0 ? RandomBytes(c.length, 7) : Bytes(c.length, 0);
  if (c.kind == 2) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>("\x00\xff\xf0\x0f\xff"[i % 5]);
  }
  RoundTrip({{row, c.count}, {row, c.count}});
}

const RowCase RowCases[] = {
    {"OneByteOnce", 1, 1, 0},
    {"OneByteTwice", 1, 2, 0},
    {"TwoBytesTwice", 2, 2, 1},
    {"TwoBytesThrice", 2, 3, 0},
    {"ThreeBytesTwice", 3, 2, 0},
    {"ShorterThanAHash", 7, 5, 2},
    {"NineBytes", 9, 40, 2},
    {"RepeatsEndingOneOverAMatch", 259, 2, 0},
    {"RepeatsEndingTwoOverAMatch", 130, 3, 0},
    {"PatternRow", 394, 20, 2},
    {"ZeroRow", 394, 80, 1},
    {"RepeatsLongerThanTheWindow", 394, 200, 0},
    {"WidestRowOnce", DeflateMaxRowBytes, 1, 0},
    {"WidestRowRepeated", DeflateMaxRowBytes, 9, 2},
    {"MoreCopiesThanTheAdlerModulus", 3, 70000, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, OneRow, ::testing::ValuesIn(RowCases),
                         [](const ::testing::TestParamInfo<RowCase>& param) { return std::string(param.param.name); });

// Images of random modules at every module size: rows that repeat
// moduleSize times, rows that repeat once, and quiet zones.
TEST(DeflateStream, ImagesOfEveryModuleSizeInflate) {
  for (int moduleSize = 1; moduleSize <= 20; ++moduleSize) {
    for (int modules : {29, 185}) {
      SCOPED_TRACE(::testing::Message() << "module size " << moduleSize << ", " << modules << " modules");
      uint32_t seed = static_cast<uint32_t>(moduleSize * 1000 + modules);
      std::vector<RowRun> runs;
      Bytes quiet(1 + static_cast<size_t>((modules * moduleSize + 7) / 8), 0xFF);
      quiet[0] = 0;
      runs.push_back({quiet, static_cast<uint32_t>(4 * moduleSize)});
      for (int r = 0; r < modules - 8; ++r)
        runs.push_back({ModuleRow(modules, moduleSize, seed), static_cast<uint32_t>(moduleSize)});
      runs.push_back({quiet, static_cast<uint32_t>(4 * moduleSize)});
      RoundTrip(runs);
    }
  }
}

// Rows of random bytes give a literal for nearly every byte, several blocks'
// worth; the sink gets every piece no larger than the output buffer.
TEST(DeflateStream, ManyBlocksAndPieces) {
  std::vector<RowRun> runs;
  for (uint32_t seed = 1; seed <= 12; ++seed)
    runs.push_back({RandomBytes(DeflateMaxRowBytes - seed, seed), 1 + seed % 3});
  const Collected collected = RoundTrip(runs);
  ASSERT_GT(collected.pieces.size(), 2u);
  for (size_t piece : collected.pieces) {
    EXPECT_GT(piece, 0u);
    EXPECT_LE(piece, DeflateOutputBytes);
  }
}

// Bytes of the stream of 40 module rows of 157 modules 20 pixels wide (394
// bytes), drawn in turn from `distinct` different rows, each row count times.
size_t StreamBytesOfRecurringRows(int distinct, uint32_t count) {
  uint32_t seed = 5;
  std::vector<Bytes> rows;
  for (int r = 0; r < distinct; ++r) rows.push_back(ModuleRow(157, 20, seed));
  std::vector<RowRun> runs;
  for (int r = 0; r < 40; ++r) runs.push_back({rows[static_cast<size_t>(r % distinct)], count});
  return RoundTrip(runs).bytes.size();
}

// A repeated row costs a few matches one row back, under 3 of its 394 bytes;
// a row seen four rows before is found in the window, so 40 rows from 4
// cost less than a third of 40 different ones.
TEST(DeflateStream, RepeatsCostBitsAndRecurringRowsAreFound) {
  const size_t once = StreamBytesOfRecurringRows(4, 1);
  const size_t repeated = StreamBytesOfRecurringRows(4, 20);
  EXPECT_LT(repeated - once, 40u * 19u * 3u) << once << " bytes once, " << repeated << " repeated";
  const size_t different = StreamBytesOfRecurringRows(40, 1);
  EXPECT_LT(once * 3, different) << once << " bytes from 4 rows, " << different << " from 40";
}

// Without a search a row's first copy is all literals, unless it repeats
// the row just before: a row from two rows back is not found. Its repeats
// are matches one row back.
TEST(DeflateStream, NoSearchFindsOnlyTheRowBefore) {
  const Bytes row = RandomBytes(300, 3);
  const Bytes other = RandomBytes(300, 4);
  const size_t once = RoundTrip({{row, 1}}, NoSearch).bytes.size();
  EXPECT_LT(RoundTrip({{row, 1}, {row, 1}}, NoSearch).bytes.size(), once + 20);
  EXPECT_LT(RoundTrip({{row, 40}}, NoSearch).bytes.size(), once + 100);
  for (const DeflateSearch& search : {NoSearch, Searches[0]}) {
    SCOPED_TRACE(::testing::Message() << "candidates " << search.chainLimit);
    const size_t two = RoundTrip({{row, 1}, {other, 1}}, search).bytes.size();
    const size_t again = RoundTrip({{row, 1}, {other, 1}, {row, 1}}, search).bytes.size();
    if (search.chainLimit == 0) {
      EXPECT_GT(again, two + 250);
    } else {
      EXPECT_LT(again, two + 20);
    }
  }
}

// 40 module rows of 157 modules 20 pixels wide, each repeated 20 times and
// each the row before with one byte of its middle changed.
std::vector<RowRun> RowsChangedInOneByte() {
  uint32_t seed = 9;
  Bytes row = ModuleRow(157, 20, seed);
  std::vector<RowRun> runs;
  for (int r = 0; r < 40; ++r) {
    const size_t at = 10 + test::NextRandom(seed) % (row.size() - 20);
    row[at] = static_cast<uint8_t>(~row[at]);
    runs.push_back({row, 20});
  }
  return runs;
}

// Rows that differ from the row before in one byte of their middle, each
// repeated: a row's shared start and end join the runs one row back before
// and after it, so that a row costs under 5 bytes more than its repeats,
// whatever the search (about 6 with the best search when each row's start
// and end are matches of their own).
TEST(DeflateStream, ARowLikeTheRowBeforeCostsItsMiddle) {
  const std::vector<RowRun> runs = RowsChangedInOneByte();
  const size_t one = RoundTrip({{runs[0].row, 20 * 40}}).bytes.size();
  for (const DeflateSearch& search : {NoSearch, Searches[0]}) {
    SCOPED_TRACE(::testing::Message() << "candidates " << search.chainLimit);
    const size_t changed = RoundTrip(runs, search).bytes.size();
    EXPECT_LT(changed, one + 40 * 5) << one << " bytes of one row's copies, " << changed << " of 40 rows";
  }
}

// Rows beside rows that share their start, their end, all of them, or
// nothing, with each other and with rows of another length: each stream
// inflates back.
TEST(DeflateStream, RowsBesideTheRowBeforeInflate) {
  const Bytes a = RandomBytes(394, 21);
  const Bytes b = RandomBytes(300, 22);
  auto with = [](Bytes row, size_t at) {
    row[at] = static_cast<uint8_t>(~row[at]);
    return row;
  };
  const std::vector<std::vector<RowRun>> streams = {
      {{a, 1}, {a, 1}, {a, 1}},                          // the whole row shared, no repeats
      {{a, 3}, {with(a, 0), 1}, {with(a, 393), 2}},      // all but the first or the last byte
      {{a, 1}, {with(a, 1), 1}, {with(a, 2), 1}},        // starts too short for a match
      {{a, 2}, {with(a, 391), 1}, {with(a, 392), 1}},    // ends too short for a match
      {{a, 2}, {b, 2}, {a, 1}, {b, 1}, {a, 2}},          // rows of two lengths in turn
      {{b, 1}, {a, 2}},                                  // a row longer than the stream before it
      {{Bytes{5, 6, 7, 8, 1, 2, 3, 4}, 2}, {Bytes{1, 2, 3, 4}, 2}},  // a row the end of the longer row before
      {{Bytes(2, 7), 1}, {Bytes(2, 7), 2}, {Bytes(1, 7), 2}, {Bytes(2, 7), 1}},  // rows shorter than a match
  };
  for (size_t k = 0; k < streams.size(); ++k) {
    for (const DeflateSearch& search : Searches) {
      SCOPED_TRACE(::testing::Message() << "stream " << k << ", candidates " << search.chainLimit);
      RoundTrip(streams[k], search);
    }
  }
}

// A string found exactly a window back is a match; one a byte farther is
// out of reach, and the stream still inflates to its bytes.
TEST(DeflateStream, AStringAWindowBackAndOneByteFarther) {
  for (uint32_t gap : {DeflateWindowBytes, DeflateWindowBytes + 1}) {
    SCOPED_TRACE(::testing::Message() << "the copy " << gap << " bytes on");
    const Bytes marked = RandomBytes(300, 11);
    std::vector<RowRun> runs{{marked, 1}};
    uint32_t filled = 300;
    for (uint32_t seed = 20; filled + 4000 < gap; ++seed, filled += 4000) {
      runs.push_back({RandomBytes(4000, seed), 1});
    }
    runs.push_back({RandomBytes(gap - filled, 99), 1});
    runs.push_back({marked, 1});
    const size_t far = RoundTrip(runs).bytes.size();
    runs.back() = {RandomBytes(300, 12), 1};
    const size_t fresh = RoundTrip(runs).bytes.size();
    if (gap == DeflateWindowBytes) {
      EXPECT_LT(far + 250, fresh) << "the marked row was not found a window back";
    } else {
      EXPECT_GT(far + 50, fresh) << "a match reached beyond the window";
    }
  }
}

// When the stream's last byte fills the output buffer exactly, the sink gets
// that piece once and no empty piece after it.
TEST(DeflateStream, AStreamEndingWithTheBufferFullSendsNoEmptyPiece) {
  bool found = false;
  for (size_t length = DeflateMaxRowBytes - 400; length <= DeflateMaxRowBytes && !found; ++length) {
    const Collected collected = RoundTrip({{RandomBytes(DeflateMaxRowBytes, 1), 1}, {RandomBytes(length, 2), 1}});
    if (collected.bytes.size() % DeflateOutputBytes != 0) continue;
    found = true;
    EXPECT_EQ(collected.pieces.size(), collected.bytes.size() / DeflateOutputBytes);
    for (size_t piece : collected.pieces) EXPECT_EQ(piece, DeflateOutputBytes);
  }
  ASSERT_TRUE(found) << "no length gave a stream of whole buffers";
}

// The exact bytes of streams of many kinds of rows under every search, so
// that a change in how matches are chosen, blocks coded or the window and the
// hash chains kept shows up; each stream inflates back first.
TEST(DeflateStream, StreamSizesAreThePinnedOnes) {
  std::string table;
  auto add = [&](const std::string& name, const std::vector<RowRun>& runs) {
    for (size_t k = 0; k < std::size(Searches); ++k) {
      const size_t bytes = RoundTrip(runs, Searches[k]).bytes.size();
      table += name + " search" + std::to_string(k) + " " + std::to_string(bytes) + "\n";
    }
  };
  for (const RowCase& c : RowCases) {
    Bytes row = c.kind == 0 ? RandomBytes(c.length, 7) : Bytes(c.length, 0);
    if (c.kind == 2) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>("\x00\xff\xf0\x0f\xff"[i % 5]);
    }
    add(c.name, {{row, c.count}, {row, c.count}});
  }
  for (int moduleSize : {1, 2, 3, 5, 8, 13, 20}) {
    uint32_t seed = static_cast<uint32_t>(moduleSize);
    std::vector<RowRun> runs;
    // Rows that come back, now and then, from up to forty rows before.
    std::vector<Bytes> seen;
    for (int r = 0; r < 120; ++r) {
      const bool again = !seen.empty() && (test::NextRandom(seed) >> 29) == 0;
      seen.push_back(again ? seen[test::NextRandom(seed) % seen.size() % 40] : ModuleRow(157, moduleSize, seed));
      runs.push_back({seen.back(), static_cast<uint32_t>(moduleSize)});
    }
    add("Image" + std::to_string(moduleSize), runs);
  }
  std::vector<RowRun> blocks;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    blocks.push_back({RandomBytes(DeflateMaxRowBytes - seed, seed), 1 + seed % 3});
  }
  add("ManyBlocks", blocks);
  add("RowsChangedInOneByte", RowsChangedInOneByte());
  const std::string expected = std::string(TARVO_EXPECTED_DIR) + "/deflate_sizes.txt";
  EXPECT_EQ(test::CompareWithExpectedFile(expected, table), "");
}

}  // namespace
}  // namespace tarvo
