/*
 * Checks the field tables, the generator polynomials and ComputeEccCodewords against a second
 * calculation that reads none of those tables. MultiplyInField is its base: PowerOfAlpha repeats
 * it, and GeneratorCoefficients uses both to multiply out a polynomial. The computed codewords are
 * then judged in three ways: by fixed vectors, by the roots a valid codeword must have, and by a
 * plain division that predicts the entire work buffer. The random data comes from fixed seeds, so
 * a failure repeats on the next run.
 */
#include "qr/reed_solomon.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "qr/encoder_state.h"
#include "qr/tables.h"

namespace tarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Field arithmetic straight from the definition, without the tables under test.
uint8_t MultiplyInField(uint8_t a, uint8_t b) {
  // Multiplication without carries: each set bit of b adds a shifted copy of a by XOR. The
  // reduction keeps that copy within eight bits: 0x80 times 2 shifts to 0x100, and XOR with 0x11D
  // leaves 0x1D.
  uint16_t product = 0;
  uint16_t shifted = a;
  for (int bit = 0; bit < 8; ++bit) {
    if (b & (1 << bit)) product ^= shifted;
    shifted = static_cast<uint16_t>(shifted << 1);
    if (shifted & 0x100) shifted ^= 0x11D;
  }
  return static_cast<uint8_t>(product);
}

uint8_t PowerOfAlpha(int exponent) {
  uint8_t value = 1;
  for (int i = 0; i < exponent; ++i) value = MultiplyInField(value, 2);
  return value;
}

// Coefficients of (x - a^0)(x - a^1)...(x - a^(n-1)), highest power first.
Bytes GeneratorCoefficients(int n) {
  // Each round multiplies by one more factor; minus and plus are both XOR in this field. For n = 2
  // the list goes {1}, {1, 1}, {1, 3, 2}, where the 3 is 1 ^ 2.
  Bytes poly = {1};
  for (int i = 0; i < n; ++i) {
    Bytes next(poly.size() + 1, 0);
    for (size_t j = 0; j < poly.size(); ++j) {
      next[j] ^= poly[j];
      next[j + 1] ^= MultiplyInField(poly[j], PowerOfAlpha(i));
    }
    poly = next;
  }
  return poly;
}

Bytes Ecc(const Bytes& data, int16_t eccCount) {
  // The data goes to the front of a zeroed, full-size buffer, and the remainder comes back from
  // index 0, over the data. A caller that needs both must keep its own copy of the data.
  Bytes work(static_cast<size_t>(EccWorkBytes), 0);
  std::copy(data.begin(), data.end(), work.begin());
  ComputeEccCodewords(work.data(), static_cast<int16_t>(data.size()), eccCount);
  return Bytes(work.begin(), work.begin() + eccCount);
}

TEST(ReedSolomonTablesTest, FieldTablesMatchTheirDefinition) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(GfExpTable[i], PowerOfAlpha(i)) << "exp " << i;
  // Stops at 254 because alpha^255 is 1 again: its logarithm is 0, not 255.
  for (int i = 0; i < 255; ++i) EXPECT_EQ(GfLogTable[PowerOfAlpha(i)], i) << "log of alpha^" << i;
  EXPECT_EQ(GfLogTable[0], 0);
  EXPECT_EQ(GfExpTable[255], 1);
  EXPECT_EQ(GfExpTable[253], 0x47);
}

// Built with every generator the table names (degrees to 68), and once more
// with only those the versions use (to 30), as the DOS build has them.
const bool EveryGeneratorBuilt = MaxGeneratorDegree() == 68;

TEST(ReedSolomonTablesTest, GeneratorsMatchTheirDefinition) {
  ASSERT_TRUE(EveryGeneratorBuilt || MaxGeneratorDegree() == 30);
  // The odd degrees and 16 and 18 are listed by hand, the rest are even from 20 up. That gives 7 +
  // 25 = 32 polynomials up to degree 68, or 7 + 6 = 13 up to 30.
  std::set<int> filled = {7, 10, 13, 15, 16, 17, 18};
  for (int n = 20; n <= MaxGeneratorDegree(); n += 2) filled.insert(n);
  ASSERT_EQ(filled.size(), EveryGeneratorBuilt ? 32u : 13u);
  const uint8_t* previousEnd = nullptr;
  for (int n = 0; n <= MaxGeneratorDegree(); ++n) {
    SCOPED_TRACE(testing::Message() << "degree " << n);
    const uint8_t* exponents = GeneratorPolynomialTable[n];
    if (filled.count(n) == 0) {
      EXPECT_EQ(exponents, nullptr);
      continue;
    }
    ASSERT_NE(exponents, nullptr);
    if (previousEnd != nullptr) {
      EXPECT_EQ(exponents, previousEnd) << "polynomials lie one after another";
    }
    // A row of degree n takes n bytes, since the leading coefficient 1 is not stored. Hence
    // exponents[j] belongs to coefficients[j + 1] below.
    previousEnd = exponents + n;
    const Bytes coefficients = GeneratorCoefficients(n);
    ASSERT_EQ(coefficients[0], 1);
    for (int j = 0; j < n; ++j) {
      // Zero is no power of alpha, so a zero coefficient could not be written as an exponent at
      // all.
      ASSERT_NE(coefficients[static_cast<size_t>(j + 1)], 0);
      EXPECT_EQ(PowerOfAlpha(exponents[j]), coefficients[static_cast<size_t>(j + 1)]) << "coefficient " << j;
    }
  }
  const Bytes seven = {87, 229, 146, 149, 238, 102, 21};
  EXPECT_EQ(Bytes(GeneratorPolynomialTable[7], GeneratorPolynomialTable[7] + 7), seven);
  const Bytes ten = {251, 67, 46, 61, 118, 70, 64, 94, 32, 45};
  EXPECT_EQ(Bytes(GeneratorPolynomialTable[10], GeneratorPolynomialTable[10] + 10), ten);
  if (EveryGeneratorBuilt) {
    const Bytes sixtyEightStart = {247, 159, 223, 33, 224, 93};
    EXPECT_EQ(Bytes(GeneratorPolynomialTable[68], GeneratorPolynomialTable[68] + 6), sixtyEightStart);
  }
}

TEST(ComputeEccCodewordsTest, KnownVectors) {
  // The single byte 0x01 returns the degree-7 generator itself without its leading 1, so 0x7F is
  // alpha^87. All-zero data must give an all-zero remainder.
  const struct { Bytes data; int16_t eccCount; Bytes ecc; } cases[] = {
      {{0x01}, 7, {0x7F, 0x7A, 0x9A, 0xA4, 0x0B, 0x44, 0x75}},
      {{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11},
       10,
       {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}},
      {Bytes(19, 0), 7, Bytes(7, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(Ecc(c.data, c.eccCount), c.ecc);
}

TEST(ComputeEccCodewordsTest, ExponentSumOf255SelectsAlphaToTheZero) {
  // Lead alpha^168 with the first exponent 87 of the degree-7 generator sums to 255.
  const uint8_t lead = GfExpTable[168];
  const Bytes ecc = Ecc({lead}, 7);
  EXPECT_EQ(ecc[0], 1);
  const Bytes generator = GeneratorCoefficients(7);
  for (size_t j = 0; j < 7; ++j) EXPECT_EQ(ecc[j], MultiplyInField(lead, generator[j + 1])) << j;
}

// Every codeword of the code has the generator's roots alpha^0..alpha^(n-1) as roots.
bool AllSyndromesZero(const Bytes& codeword, int eccCount) {
  // Horner's rule evaluates the codeword as a polynomial, first byte as highest power. For i = 0
  // the root is 1 and the value is the XOR of all bytes: 01 7F 7A 9A A4 0B 44 75 gives 0.
  for (int i = 0; i < eccCount; ++i) {
    const uint8_t root = PowerOfAlpha(i);
    uint8_t value = 0;
    for (uint8_t c : codeword) value = static_cast<uint8_t>(MultiplyInField(value, root) ^ c);
    if (value != 0) return false;
  }
  return true;
}

TEST(ComputeEccCodewordsTest, EveryBlockShapeYieldsACodeword) {
  // The set keeps each pair of sizes once, as many versions and levels share a shape. Groups with
  // a block count of zero are unused and contribute none.
  std::set<std::pair<int16_t, int16_t>> shapes;  // (data, ecc)
  for (int16_t v = 1; v <= MaxVersion; ++v) {
    for (int16_t l = 0; l < EccLevelCount; ++l) {
      for (const BlockGroup& g : {VersionTable[v].shortBlocks[l], VersionTable[v].longBlocks[l]}) {
        if (g.nBlockCount > 0) {
          shapes.insert({g.nBlockDataCodewords, static_cast<int16_t>(g.nBlockCodewords - g.nBlockDataCodewords)});
        }
      }
    }
  }
  std::mt19937 random(20261222);
  for (const auto& shape : shapes) {
    for (int trial = 0; trial < 3; ++trial) {
      Bytes data(static_cast<size_t>(shape.first));
      for (uint8_t& b : data) b = static_cast<uint8_t>(random());
      Bytes codeword = data;
      const Bytes ecc = Ecc(data, shape.second);
      codeword.insert(codeword.end(), ecc.begin(), ecc.end());
      EXPECT_TRUE(AllSyndromesZero(codeword, shape.second)) << shape.first << "+" << shape.second;
      // One changed bit alters the value at every root by a nonzero amount, so this check must
      // fail whatever the random data was.
      codeword[0] ^= 1;
      EXPECT_FALSE(AllSyndromesZero(codeword, shape.second)) << "a corrupted block must not pass";
    }
  }
}

// The division in place, step by step on the whole buffer, as a model.
Bytes DivideInPlace(Bytes work, int dataCount, int eccCount) {
  const Bytes generator = GeneratorCoefficients(eccCount);
  // The index of the last byte in play. It is read but not written, so with the zero the caller
  // leaves there, each step shifts another zero in from the right.
  const int last = dataCount + eccCount - 1;
  for (int step = 0; step < dataCount; ++step) {
    // The lead must be saved before the shift overwrites it. The generator's leading 1 would
    // cancel it exactly, so dropping it by the shift is enough, and only coefficients from index 1
    // on are applied.
    const uint8_t lead = work[0];
    for (int j = 0; j < last; ++j) {
      const uint8_t product = j < eccCount ? MultiplyInField(lead, generator[static_cast<size_t>(j + 1)]) : 0;
      work[static_cast<size_t>(j)] = static_cast<uint8_t>(work[static_cast<size_t>(j + 1)] ^ product);
    }
  }
  return work;
}

// The whole work buffer, leftovers included, for every generator and sizes
// around the word widths: nothing past the remainder may carry stray bytes.
TEST(ComputeEccCodewordsTest, WholeBufferMatchesTheDivisionInPlace) {
  std::mt19937 random(153);
  for (int16_t eccCount = 0; eccCount <= MaxGeneratorDegree(); ++eccCount) {
    if (GeneratorPolynomialTable[eccCount] == nullptr) continue;
    // The last size fills the buffer to its end, for example 153 - 7 = 146 data bytes for degree
    // 7.
    for (const int dataCount : {1, 2, 7, 8, 9, 16, EccWorkBytes - eccCount}) {
      if (dataCount + eccCount > EccWorkBytes) continue;
      Bytes work(static_cast<size_t>(EccWorkBytes), 0);
      for (int i = 0; i < dataCount; ++i) work[static_cast<size_t>(i)] = static_cast<uint8_t>(random());
      const Bytes expected = DivideInPlace(work, dataCount, eccCount);
      ComputeEccCodewords(work.data(), static_cast<int16_t>(dataCount), eccCount);
      EXPECT_EQ(work, expected) << dataCount << "+" << eccCount;
    }
  }
}

TEST(ComputeEccCodewordsTest, LargestBlockFillsTheWorkBufferExactly) {
  Bytes work(static_cast<size_t>(EccWorkBytes), 0);  // exactly 153 bytes: a write past it is caught
  for (size_t i = 0; i < 123; ++i) work[i] = static_cast<uint8_t>(i * 7 + 1);
  const Bytes data(work.begin(), work.begin() + 123);
  ComputeEccCodewords(work.data(), 123, 30);
  Bytes codeword = data;
  codeword.insert(codeword.end(), work.begin(), work.begin() + 30);
  EXPECT_TRUE(AllSyndromesZero(codeword, 30));
}

TEST(ComputeEccCodewordsTest, CallsWithoutAGeneratorOrPastTheBufferChangeNothing) {
  // In turn: a degree with no generator, one above the largest, a negative one, a block of 124 +
  // 30 = 154 bytes for a buffer of 153, and a negative data count. The nonzero fill would show
  // even a buffer that was merely cleared.
  const struct { int16_t dataCount, eccCount; } cases[] = {{10, 8}, {10, 69}, {10, -1}, {124, 30}, {-1, 7}};
  for (const auto& c : cases) {
    Bytes work(static_cast<size_t>(EccWorkBytes), 0x5A);
    ComputeEccCodewords(work.data(), c.dataCount, c.eccCount);
    EXPECT_EQ(work, Bytes(static_cast<size_t>(EccWorkBytes), 0x5A)) << c.dataCount << "+" << c.eccCount;
  }
}

}  // namespace
}  // namespace tarvo
