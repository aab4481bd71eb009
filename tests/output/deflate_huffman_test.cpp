#include "output/deflate_huffman.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarvo {
namespace {

// The length and distance codes as written out in the deflate format's own
// tables: symbol, extra bits, first value.
struct CodeRow {
  int symbol;
  int extraBits;
  int base;
};

const CodeRow LengthTable[] = {{257, 0, 3},   {258, 0, 4},   {259, 0, 5},   {260, 0, 6},   {261, 0, 7},  {262, 0, 8},
                               {263, 0, 9},   {264, 0, 10},  {265, 1, 11},  {266, 1, 13},  {267, 1, 15}, {268, 1, 17},
                               {269, 2, 19},  {270, 2, 23},  {271, 2, 27},  {272, 2, 31},  {273, 3, 35}, {274, 3, 43},
                               {275, 3, 51},  {276, 3, 59},  {277, 4, 67},  {278, 4, 83},  {279, 4, 99}, {280, 4, 115},
                               {281, 5, 131}, {282, 5, 163}, {283, 5, 195}, {284, 5, 227}, {285, 0, 258}};

const CodeRow DistanceTable[] = {{0, 0, 1},      {1, 0, 2},      {2, 0, 3},       {3, 0, 4},       {4, 1, 5},
                                 {5, 1, 7},      {6, 2, 9},      {7, 2, 13},      {8, 3, 17},      {9, 3, 25},
                                 {10, 4, 33},    {11, 4, 49},    {12, 5, 65},     {13, 5, 97},     {14, 6, 129},
                                 {15, 6, 193},   {16, 7, 257},   {17, 7, 385},    {18, 8, 513},    {19, 8, 769},
                                 {20, 9, 1025},  {21, 9, 1537},  {22, 10, 2049},  {23, 10, 3073},  {24, 11, 4097},
                                 {25, 11, 6145}, {26, 12, 8193}, {27, 12, 12289}, {28, 13, 16385}, {29, 13, 24577}};

// Every length and distance falls in the row whose range holds it (258 has a symbol of its own).
TEST(DeflateCodes, EveryLengthAndDistanceGetsItsTableRow) {
  for (int length = 3; length <= 258; ++length) {
    const CodeRow* row = nullptr;
    for (const CodeRow& r : LengthTable) {
      if (length >= r.base && length < r.base + (1 << r.extraBits)) row = &r;
    }
    if (length == 258) row = &LengthTable[28];
    ASSERT_NE(row, nullptr);
    const DeflateLengthCode code = LengthCodeOf(static_cast<uint16_t>(length));
    EXPECT_EQ(code.symbol, row->symbol) << "length " << length;
    EXPECT_EQ(code.extraBits, row->extraBits) << "length " << length;
    EXPECT_EQ(code.base, row->base) << "length " << length;
  }
  for (int distance = 1; distance <= 32768; ++distance) {
    const CodeRow* row = nullptr;
    for (const CodeRow& r : DistanceTable) {
      if (distance >= r.base && distance < r.base + (1 << r.extraBits)) row = &r;
    }
    ASSERT_NE(row, nullptr);
    const DeflateDistanceCode code = DistanceCodeOf(static_cast<uint16_t>(distance));
    ASSERT_EQ(code.symbol, row->symbol) << "distance " << distance;
    ASSERT_EQ(code.extraBits, row->extraBits) << "distance " << distance;
    ASSERT_EQ(code.base, row->base) << "distance " << distance;
  }
}

// Sum of 2^-length over the coded symbols, in units of 2^-maxBits.
uint64_t KraftSum(const std::vector<uint8_t>& lengths, int maxBits) {
  uint64_t sum = 0;
  for (uint8_t length : lengths) {
    if (length != 0) sum += uint64_t{1} << (maxBits - length);
  }
  return sum;
}

struct FrequencyCase {
  const char* name;
  std::vector<uint32_t> frequency;
  int maxBits;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> Fibonacci(int count) {
  std::vector<uint32_t> f{1, 1};
  while (static_cast<int>(f.size()) < count) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
  return f;
}

class CodeLengths : public ::testing::TestWithParam<FrequencyCase> {};

// Every occurring symbol is coded, none deeper than the limit, the code is
// complete, and a more frequent symbol never has the longer code.
TEST_P(CodeLengths, AreCompleteWithinTheLimitAndFollowFrequency) {
  const FrequencyCase& c = GetParam();
  const size_t count = c.frequency.size();
  std::vector<uint8_t> lengths(count);
  BuildCodeLengths(c.frequency.data(), static_cast<int>(count), c.maxBits, lengths.data());
  int coded = 0;
  for (size_t s = 0; s < count; ++s) {
    if (c.frequency[s] != 0) {
      EXPECT_GT(lengths[s], 0) << "symbol " << s;
    }
    EXPECT_LE(lengths[s], c.maxBits) << "symbol " << s;
    if (lengths[s] != 0) ++coded;
  }
  EXPECT_GE(coded, 2);
  EXPECT_EQ(KraftSum(lengths, c.maxBits), uint64_t{1} << c.maxBits);
  for (size_t a = 0; a < count; ++a) {
    for (size_t b = 0; b < count; ++b) {
      if (c.frequency[a] > c.frequency[b] && c.frequency[b] != 0) {
        EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
      }
    }
  }
}

const FrequencyCase FrequencyCases[] = {
    {"Even", std::vector<uint32_t>(16, 5), 15},
    {"Skewed", {1000, 1, 1, 500, 0, 0, 2, 250, 0, 3}, 15},
    // Unlimited, these give a code 24 bits deep (and 18 for the code length code).
    {"FibonacciLimitedTo15", Fibonacci(25), 15},
    {"FibonacciLimitedTo7", Fibonacci(19), 7},
    {"OneSymbol", {0, 0, 7, 0}, 15},
    {"NoSymbol", {0, 0, 0}, 7},
    {"AllLiteralsAndLengths", std::vector<uint32_t>(286, 1), 15},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodeLengths, ::testing::ValuesIn(FrequencyCases),
                         [](const ::testing::TestParamInfo<FrequencyCase>& param) {
                           return std::string(param.param.name);
                         });

// Exact lengths where the rules of the builder decide them: equal weights
// take the lower symbol first, a leaf goes before an inner node of the same
// weight, a tree exactly at the limit stays as it is, and flattening never
// lets a weight fall to zero (a weight of one stays one).
struct ExactCase {
  const char* name;
  std::vector<uint32_t> frequency;
  int maxBits;
  std::vector<uint8_t> lengths;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class ExactCodeLengths : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactCodeLengths, AreTheOnesTheRulesGive) {
  const ExactCase& c = GetParam();
  std::vector<uint8_t> lengths(c.frequency.size());
  BuildCodeLengths(c.frequency.data(), static_cast<int>(c.frequency.size()), c.maxBits, lengths.data());
  EXPECT_EQ(lengths, c.lengths);
}

// Fibonacci weights make the deepest tree: n of them are n - 1 levels deep.
std::vector<uint8_t> FibonacciDepths(int count) {
  std::vector<uint8_t> depths{static_cast<uint8_t>(count - 1)};
  for (int d = count - 1; d >= 1; --d) depths.push_back(static_cast<uint8_t>(d));
  return depths;
}

const ExactCase ExactCases[] = {
    // Sorted 0, 1, 2: the first two join, the third is the shallower.
    {"EqualWeightsLowerSymbolFirst", {1, 1, 1}, 15, {2, 2, 1}},
    // The node of weight 2 (symbols 2 and 3) ties with symbols 0 and 1: the
    // leaves join first, so all four are two deep (a node first: 2, 1, 3, 3).
    {"LeafBeforeNodeOfEqualWeight", {2, 2, 1, 1}, 15, {2, 2, 2, 2}},
    {"FibonacciExactlyAtTheLimit", Fibonacci(16), 15, FibonacciDepths(16)},
    {"FibonacciExactlyAtTheCodeLengthLimit", Fibonacci(8), 7, FibonacciDepths(8)},
    // One level too deep: the weights halved once, rounding up, are
    // 1 1 1 2 3 4 7 11 17, whose tree is five deep.
    {"FibonacciOneOverTheLimitFlattensOnce", Fibonacci(9), 7, {5, 5, 4, 4, 4, 3, 3, 2, 2}},
    // Ones among weights halved many times: rounded up they stay one, so
    // they keep their place below every larger weight.
    {"OnesAmongLargeWeights", {1, 2, 100000, 100000, 2, 50, 2, 2}, 4, {4, 4, 2, 2, 4, 3, 4, 3}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExactCodeLengths, ::testing::ValuesIn(ExactCases),
                         [](const ::testing::TestParamInfo<ExactCase>& param) {
                           return std::string(param.param.name);
                         });

// The deflate format's own example: lengths (3, 3, 3, 3, 3, 2, 4, 4) give
// 010 011 100 101 110 00 1110 1111, here each bit-reversed.
TEST(CanonicalCodes, FollowTheFormatsExample) {
  const uint8_t lengths[] = {3, 3, 3, 3, 3, 2, 4, 4, 0};
  uint16_t codes[9];
  BuildCanonicalCodes(lengths, 9, codes);
  const uint16_t expected[] = {0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111, 0};
  for (int s = 0; s < 9; ++s) EXPECT_EQ(codes[s], expected[s]) << "symbol " << s;
}

}  // namespace
}  // namespace tarvo
