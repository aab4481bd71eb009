// Fuzz target for the encoder: any bytes, any level, version, extension and
// mask the options can produce. The first four input bytes pick the settings;
// the rest is the source text. Every symbol made is checked cell by cell and,
// up to version 38, read back by ZXing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qr/encode_symbol.h"
#include "qr/encoder_state.h"
#include "qr/tables.h"
#include "tests/support/qr_decoders.h"

namespace {

constexpr int PixelsPerModule = 2;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A finished symbol holds only 0 and 1 in its N x N corner and 0 elsewhere.
void CheckFinishedMatrix(const tarvo::QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  Check(n == 4 * enc.m_nSymbolVersion + 17);
  if (n > tarvo::MaxBuiltSideModules) return;
  for (int16_t x = 0; x < tarvo::MatrixSide; ++x) {
    for (int16_t y = 0; y < tarvo::MatrixSide; ++y) {
      const uint8_t cell = enc.m_byModuleData[x][y];
      Check(x < n && y < n ? cell <= 1 : cell == 0);
    }
  }
  Check(enc.m_nMaskPattern >= 0 && enc.m_nMaskPattern <= 7);
  Check(enc.m_byModuleData[8][n - 8] == 1);  // the dark module
}

// An independent decoder reads the source bytes and the level back; the
// format information carries the requested mask.
void CheckDecodes(const tarvo::QrEncoder& enc, int16_t level, int16_t version, int16_t mask, const uint8_t* text,
                  size_t length) {
  if (enc.m_nSideModules > tarvo::MaxBuiltSideModules) return;
  const tarvo::test::DecodedSymbol read =
      tarvo::test::DecodeWithZxing(tarvo::test::RenderMatrixToPixels(enc, PixelsPerModule), PixelsPerModule);
  Check(read.decoded);
  Check(read.bytes == std::vector<uint8_t>(text, text + length));
  Check(read.eccLevel == level);
  if (version != 0 && enc.m_nSymbolVersion == version) Check(read.sideModules == enc.m_nSideModules);
  const tarvo::test::FormatReading format = tarvo::test::ReadFormatInformation(enc);
  Check(format.copiesAgree && format.validCodeword && format.eccLevel == level);
  if (mask >= 0) Check(format.maskPattern == mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size - 4 > static_cast<size_t>(INT16_MAX)) return 0;
  static std::unique_ptr<tarvo::QrEncoder> enc = std::make_unique<tarvo::QrEncoder>();
  const int16_t level = static_cast<int16_t>(data[0] % 4);
  const int16_t version = static_cast<int16_t>(data[1] % 41);
  const int16_t autoExtend = static_cast<int16_t>(data[2] & 1);
  const int16_t mask = static_cast<int16_t>(data[3] % 9 - 1);
  const uint8_t* text = data + 4;
  const int16_t length = static_cast<int16_t>(size - 4);
  if (tarvo::EncodeSymbol(*enc, level, version, autoExtend, mask, text, length)) {
    Check(enc->m_nSymbolVersion >= 1 && enc->m_nSymbolVersion <= tarvo::MaxVersion);
    Check(version == 0 || enc->m_nSymbolVersion == version || (autoExtend && enc->m_nSymbolVersion > version));
    CheckFinishedMatrix(*enc);
    CheckDecodes(*enc, level, version, mask, text, static_cast<size_t>(length));
  }
  return 0;
}
