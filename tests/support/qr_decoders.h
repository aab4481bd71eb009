// Independent QR Code decoders as test oracles for the encoder: a finished
// module matrix is rendered to a grayscale image and read back by zbar and by
// ZXing, neither of which shares any code with the encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qr/encoder_state.h"

namespace tarvo::test {

// 8-bit grayscale, row-major, 0 black and 255 white.
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The finished matrix of enc (m_nSideModules per side, 1 dark) inside a light
// quiet zone of quietModules modules, each module pixelsPerModule pixels square.
// A symbol without a matrix (more than 169 modules) gives the quiet zone alone.
GrayImage RenderMatrixToPixels(const QrEncoder& enc, int pixelsPerModule = 3, int quietModules = 4);

// Same for a matrix given as rows of '0'/'1' characters (row y, column x).
GrayImage RenderRowsToPixels(const std::vector<std::string>& rows, int pixelsPerModule = 3,
                             int quietModules = 4);

// What one decoder made of an image. Fields a decoder cannot report stay empty.
struct DecodedSymbol {
  bool decoded = false;
  std::vector<uint8_t> bytes;          // the data as carried by the symbol, no charset conversion
  std::optional<int16_t> eccLevel;     // EccLevel value, 0 L to 3 H
  std::optional<int16_t> sideModules;  // modules per side of the symbol the decoder located
  std::string symbologyIdentifier;     // e.g. "]Q1" (Model 2, no ECI)
  int symbolCount = 0;                 // QR symbols found in the image
  std::string error;                   // why decoding failed, if the decoder says
};

// zbar with only the QR reader enabled and its binary option set, so that the
// data comes back as the bytes of the symbol (kanji mode too, as Shift_JIS)
// rather than re-encoded as UTF-8. zbar reports neither the level nor the
// version. scanDensity: zbar scans every n-th pixel row and column. With 3 or
// more pixels per module, 2 still crosses every module row and is many times
// faster on dense symbols; with 2 pixels per module only 1 works.
DecodedSymbol DecodeWithZbar(const GrayImage& image, int scanDensity = 1);

// ZXing (1.4 API), in its mode for a lone upright symbol ("pure"), which
// halves its time: bytes() is the content without charset conversion (kanji
// mode as Shift_JIS), ecLevel() the level, symbologyIdentifier() "]Q1" for a
// Model 2 symbol without ECI. This release has no version accessor, so
// sideModules is derived from the symbol outline it reports and the pixels
// per module.
DecodedSymbol DecodeWithZxing(const GrayImage& image, int pixelsPerModule = 3);

// The format information of a finished matrix, read back module by module
// without error correction (the decoders above correct a few wrong bits
// silently, which would hide a fault in the encoder).
struct FormatReading {
  bool copiesAgree = false;   // both copies hold the same 15 bits
  bool validCodeword = false; // the bits are exactly one of the 32 format codewords
  int16_t eccLevel = -1;      // EccLevel value
  int16_t maskPattern = -1;
  bool darkModule = false;    // module (8, N - 8)
};
FormatReading ReadFormatInformation(const QrEncoder& enc);

// The version information (versions 7 and up), read back the same way: both
// 18-bit blocks, and the version they hold when they are exactly a valid
// codeword (0 otherwise).
struct VersionReading {
  bool copiesAgree = false;
  int16_t version = 0;
};
VersionReading ReadVersionInformation(const QrEncoder& enc);

// Hex dump "93 5F E4 AA" for failure messages.
std::string HexBytes(const std::vector<uint8_t>& bytes, size_t limit = 64);

}  // namespace tarvo::test
