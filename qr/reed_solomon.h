// Reed-Solomon error correction over GF(256), polynomial 0x11D.
#pragma once

#include <cstdint>

namespace tarvo {

// The generators of every degree the table names reach degree 68. The build
// links either all of them (generators_all.cpp) or only those up to degree 30,
// the most error-correction codewords a block of any version has
// (generators_of_symbols.cpp).
constexpr int16_t LongestGeneratorDegree = 68;
// The highest degree the linked table holds: 68 or 30.
int16_t MaxGeneratorDegree();

extern const uint8_t GfExpTable[256];
extern const uint8_t GfLogTable[256];
// Entries 0 to MaxGeneratorDegree(); entry n: the n exponents of the generator
// of degree n, highest power first (the leading 1 not stored), or null where no
// generator of that degree exists.
extern const uint8_t* const GeneratorPolynomialTable[];

// On entry work holds dataCount data codewords followed by eccCount zeros; on
// return its first eccCount bytes are the error-correction codewords. A call
// with no generator for eccCount, or a block past the work buffer, leaves work unchanged.
void ComputeEccCodewords(uint8_t* work, int16_t dataCount, int16_t eccCount);

}  // namespace tarvo
