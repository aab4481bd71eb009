#include "output/png_crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "tests/support/random.h"

namespace tarvo {
namespace {

// Each entry is its byte shifted out of the register eight times, the
// reflected polynomial taken in whenever a one leaves.
TEST(PngCrc, TableIsTheBytesThroughThePolynomial) {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    EXPECT_EQ(PngCrcTable[n], c) << "entry " << n;
  }
}

// The check value of the CRC-32 catalogue, and zlib's CRC over pieces of
// every length up to a few hundred bytes, the register carried across them.
TEST(PngCrc, MatchesTheCheckValueAndZlib) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(PngCrcEnd(UpdatePngCrc(PngCrcStart, digits, sizeof digits)), 0xCBF43926u);
  uint32_t seed = 3;
  std::vector<uint8_t> bytes(700);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(test::NextRandom(seed) >> 24);
  for (size_t split = 0; split <= bytes.size(); split += 7) {
    const uint32_t ours = PngCrcEnd(
        UpdatePngCrc(UpdatePngCrc(PngCrcStart, bytes.data(), split), bytes.data() + split, bytes.size() - split));
    EXPECT_EQ(ours, crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))) << "split at " << split;
  }
}

}  // namespace
}  // namespace tarvo
