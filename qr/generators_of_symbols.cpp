// The generator polynomials the versions use: degrees 7 to 30, the most
// error-correction codewords a block of any version has. The build links this
// file where the data segment counts its bytes, generators_all.cpp elsewhere.
#include "qr/reed_solomon.h"

namespace tarvo {

namespace {

const uint8_t GeneratorExponents[] = {
#include "qr/generator_exponents_to_30.inc"
};

}  // namespace

int16_t MaxGeneratorDegree() { return 30; }

const uint8_t* const GeneratorPolynomialTable[30 + 1] = {
#include "qr/generator_entries_to_30.inc"
};

}  // namespace tarvo
