/*
 * Draws a module matrix as a grey image and has zbar or ZXing read it back, and apart from that
 * reads the format and version bits straight from the matrix. Both render functions go through
 * RenderModules and differ only in how they look up a module; their GrayImage is what the two
 * decode functions take. The two Read functions use no image: they gather both copies of the bits,
 * compare the copies, and match the first against codewords computed here. No function keeps state
 * between calls, so they can be called in any order.
 */
#include "tests/support/qr_decoders.h"

#include <zbar.h>  // C API; in C++ it lies in namespace zbar

#include <cstdio>
#include <cstring>
#include <memory>

// ZXing 1.4 returns ecLevel() as std::wstring unless this is set.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace tarvo::test {
namespace {

constexpr uint8_t DarkPixel = 0;
constexpr uint8_t LightPixel = 255;

// Fills a square image of (side + 2 * quiet) modules; isDark(x, y) answers for
// the symbol's own modules.
template <typename IsDark>
GrayImage RenderModules(int side, int pixelsPerModule, int quietModules, IsDark isDark) {
  GrayImage image;
  // The quiet zone counts on both sides: side 21 with 4 quiet modules is 29 modules, or 87 pixels
  // at 3 per module.
  const int modules = side + 2 * quietModules;
  image.width = modules * pixelsPerModule;
  image.height = image.width;
  const size_t width = static_cast<size_t>(image.width);
  const size_t ppm = static_cast<size_t>(pixelsPerModule);
  // Starting all light means only dark modules need painting, and side 0 still yields a plain
  // quiet zone.
  image.pixels.assign(width * width, LightPixel);
  for (int y = 0; y < side; ++y) {
    // Draw the first pixel row of the module row, then copy it downwards.
    uint8_t* row = &image.pixels[(static_cast<size_t>(y + quietModules) * ppm) * width];
    for (int x = 0; x < side; ++x) {
      if (isDark(x, y)) std::memset(row + static_cast<size_t>(x + quietModules) * ppm, DarkPixel, ppm);
    }
    for (size_t copy = 1; copy < ppm; ++copy) std::memcpy(row + copy * width, row, width);
  }
  return image;
}

// The two-bit level code of the format information, indexed by EccLevel.
constexpr int FormatLevelCode[4] = {1, 0, 3, 2};

// BCH (15, 5) code with generator 0x537, masked with 0x5412.
int32_t FormatCodeword(int16_t eccLevel, int16_t mask) {
  // Level bits go above the three mask bits: level 0 has code 1, so with mask 4 data is 12.
  const int32_t data = FormatLevelCode[eccLevel] * 8 + mask;
  int32_t rem = data << 10;
  // Division without carries: each step lines the generator's top bit up with the highest bit
  // still set and clears it, leaving the ten check bits in rem. Level 1 with mask 0 has data 0, so
  // the result is the bare mask 0x5412.
  for (int bit = 14; bit >= 10; --bit) {
    if (rem & (1 << bit)) rem ^= 0x537 << (bit - 10);
  }
  return ((data << 10) | rem) ^ 0x5412;
}

// BCH (18, 6) code with generator 0x1F25, unmasked.
int32_t VersionCodeword(int16_t version) {
  int32_t rem = static_cast<int32_t>(version) << 12;
  // Same division with twelve check bits. Version 7 starts as 0x7000; only bit 14 triggers a step,
  // leaving 0xC94, so the codeword is 0x7C94.
  for (int bit = 17; bit >= 12; --bit) {
    if (rem & (1 << bit)) rem ^= 0x1F25 << (bit - 12);
  }
  return (static_cast<int32_t>(version) << 12) | rem;
}

// The matrix is indexed column first, then row; going through here keeps that order in one place.
bool Module(const QrEncoder& enc, int x, int y) { return enc.m_byModuleData[x][y] != 0; }

// With ZbarImageDeleter, lets unique_ptr release zbar's C handles on each return from
// DecodeWithZbar.
struct ZbarScannerDeleter {
  void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ZbarImageDeleter {
  void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

}  // namespace

GrayImage RenderMatrixToPixels(const QrEncoder& enc, int pixelsPerModule, int quietModules) {
  int side = enc.m_nSideModules;
  // An out-of-range side is drawn as 0, so no module outside the matrix is ever looked up.
  if (side < 0 || side > MaxBuiltSideModules) side = 0;
  return RenderModules(side, pixelsPerModule, quietModules,
                       [&enc](int x, int y) { return Module(enc, x, y); });
}

GrayImage RenderRowsToPixels(const std::vector<std::string>& rows, int pixelsPerModule, int quietModules) {
  const int side = static_cast<int>(rows.size());
  return RenderModules(side, pixelsPerModule, quietModules, [&rows](int x, int y) {
    // A row shorter than the number of rows reads as light past its end; characters beyond that
    // number are ignored.
    return static_cast<size_t>(x) < rows[static_cast<size_t>(y)].size() &&
           rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1';
  });
}

DecodedSymbol DecodeWithZbar(const GrayImage& image, int scanDensity) {
  DecodedSymbol out;
  std::unique_ptr<zbar::zbar_image_scanner_t, ZbarScannerDeleter> scanner(zbar::zbar_image_scanner_create());
  // ZBAR_NONE addresses every symbology, so this has to come before QR is enabled or it would
  // switch it off again.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, scanDensity);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, scanDensity);

  std::unique_ptr<zbar::zbar_image_t, ZbarImageDeleter> zimage(zbar::zbar_image_create());
  zbar::zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
  // zbar only reads the buffer; no cleanup handler, the pixels stay ours.
  zbar::zbar_image_set_data(zimage.get(), image.pixels.data(), image.pixels.size(), nullptr);

  const int found = zbar::zbar_scan_image(scanner.get(), zimage.get());
  if (found < 0) {
    out.error = "zbar::zbar_scan_image failed";
    return out;
  }
  for (const zbar::zbar_symbol_t* sym = zbar::zbar_image_first_symbol(zimage.get()); sym != nullptr;
       sym = zbar::zbar_symbol_next(sym)) {
    if (zbar::zbar_symbol_get_type(sym) != zbar::ZBAR_QRCODE) continue;
    // Every QR symbol is counted but only the first one's data is kept, so a caller can notice
    // extra symbols.
    if (out.symbolCount++ == 0) {
      const char* data = zbar::zbar_symbol_get_data(sym);
      const unsigned length = zbar::zbar_symbol_get_data_length(sym);
      // Copied by length because binary data may contain zero bytes, and copied at all because the
      // buffer belongs to zbar and goes away with the image.
      out.bytes.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
      out.decoded = true;
    }
  }
  if (!out.decoded) out.error = "no QR symbol found";
  return out;
}

DecodedSymbol DecodeWithZxing(const GrayImage& image, int pixelsPerModule) {
  DecodedSymbol out;
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryRotate(false);
  hints.setTryDownscale(false);
  hints.setTryHarder(false);
  // The image holds nothing but one upright symbol on an even quiet zone;
  // zbar, with its scanning search, covers the locating of the symbol.
  hints.setIsPure(true);
  // Rendered pixels are only 0 or 255, so a fixed threshold separates them without local
  // averaging.
  hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
  // Symbols that were found but failed to decode are returned too; they are counted below and
  // supply the error text.
  hints.setReturnErrors(true);
  const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
  const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
  for (const ZXing::Result& result : results) {
    if (result.format() != ZXing::BarcodeFormat::QRCode) continue;
    ++out.symbolCount;
    // The first valid result fills the fields; later ones only raise the count.
    if (out.decoded) continue;
    if (!result.isValid()) {
      if (out.error.empty()) out.error = ZXing::ToString(result.error());
      continue;
    }
    out.decoded = true;
    // An earlier failed symbol may have left its reason here.
    out.error.clear();
    const ZXing::ByteArray& bytes = result.bytes();
    out.bytes.assign(bytes.begin(), bytes.end());
    const std::string level = result.ecLevel();
    if (level == "L") out.eccLevel = 0;
    if (level == "M") out.eccLevel = 1;
    if (level == "Q") out.eccLevel = 2;
    if (level == "H") out.eccLevel = 3;
    out.symbologyIdentifier = result.symbologyIdentifier();
    // The outline runs along the outer pixel edges of the symbol, so on an
    // upright image its top edge spans side * pixelsPerModule pixels.
    const ZXing::Position& pos = result.position();
    const int dx = pos.topRight().x - pos.topLeft().x;
    const int dy = pos.topRight().y - pos.topLeft().y;
    // Adding half a module before dividing rounds to the nearest count: at 3 pixels per module,
    // widths of 62, 63 and 64 all give 21. A tilted top edge leaves sideModules empty.
    if (pixelsPerModule > 0 && dy == 0 && dx > 0) {
      out.sideModules = static_cast<int16_t>((dx + pixelsPerModule / 2) / pixelsPerModule);
    }
  }
  if (!out.decoded && out.error.empty()) out.error = "no QR symbol found";
  return out;
}

FormatReading ReadFormatInformation(const QrEncoder& enc) {
  FormatReading out;
  const int n = enc.m_nSideModules;
  if (n < 21 || n > MaxBuiltSideModules) return out;
  int32_t first = 0;
  int32_t second = 0;
  // Bit k is the k-th lowest. The first copy runs down column 8, turns at (8, 8) and goes left
  // along row 8, stepping over row 6 and column 6, which hold the timing patterns.
  for (int k = 0; k < 15; ++k) {
    int x1, y1, x2, y2;
    if (k <= 5) { x1 = 8; y1 = k; }
    else if (k == 6) { x1 = 8; y1 = 7; }
    else if (k == 7) { x1 = 8; y1 = 8; }
    else if (k == 8) { x1 = 7; y1 = 8; }
    else { x1 = 14 - k; y1 = 8; }
    // The second copy is split: for n = 21, bits 0 to 7 run from x = 20 down to 13 in row 8, and
    // bits 8 to 14 from y = 14 to 20 in column 8.
    if (k <= 7) { x2 = n - 1 - k; y2 = 8; }
    else { x2 = 8; y2 = n - 15 + k; }
    if (Module(enc, x1, y1)) first |= 1 << k;
    if (Module(enc, x2, y2)) second |= 1 << k;
  }
  out.copiesAgree = first == second;
  out.darkModule = Module(enc, 8, n - 8);
  for (int16_t level = 0; level < 4; ++level) {
    for (int16_t mask = 0; mask < 8; ++mask) {
      // Only an exact match counts, so a single wrong bit leaves validCodeword false and level and
      // mask at -1.
      if (FormatCodeword(level, mask) == first) {
        out.validCodeword = true;
        out.eccLevel = level;
        out.maskPattern = mask;
      }
    }
  }
  return out;
}

VersionReading ReadVersionInformation(const QrEncoder& enc) {
  VersionReading out;
  const int n = enc.m_nSideModules;
  // Version 7, with 4 * 7 + 17 = 45 modules per side, is the smallest that carries these blocks.
  if (n < 45 || n > MaxBuiltSideModules) return out;
  int32_t topRight = 0;
  int32_t bottomLeft = 0;
  // Six rows of three modules, lowest bit first: for n = 45 the top right block runs from (34, 0)
  // to (36, 5). The bottom left block is its mirror image, hence the swapped coordinates.
  for (int i = 0; i < 18; ++i) {
    const int a = n - 11 + i % 3;
    const int b = i / 3;
    if (Module(enc, a, b)) topRight |= 1 << i;
    if (Module(enc, b, a)) bottomLeft |= 1 << i;
  }
  out.copiesAgree = topRight == bottomLeft;
  for (int16_t version = 7; version <= 40; ++version) {
    // Without an exact match version stays 0; a fault in the bottom left block alone shows only in
    // copiesAgree.
    if (VersionCodeword(version) == topRight) out.version = version;
  }
  return out;
}

std::string HexBytes(const std::vector<uint8_t>& bytes, size_t limit) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i) out += ' ';
    out += buf;
  }
  // Tells a cut dump from a full one: 100 bytes at limit 64 end in " ... (100 bytes)", while
  // exactly 64 get no tail.
  if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace tarvo::test
