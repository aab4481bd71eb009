#include "output/raster.h"

namespace tarvo {

int16_t ImageSidePixels(const QrEncoder& enc, int16_t moduleSize) {
  return static_cast<int16_t>((enc.m_nSideModules + 2 * QuietZoneModules) * moduleSize);
}

int16_t IsDarkPixel(const QrEncoder& enc, int16_t moduleSize, int16_t x, int16_t y) {
  if (moduleSize < 1) return 0;
  const int32_t quietZone = QuietZoneModules * moduleSize;
  const int32_t px = x - quietZone;
  const int32_t py = y - quietZone;
  if (px < 0 || py < 0) return 0;
  const int32_t column = px / moduleSize;
  const int32_t row = py / moduleSize;
  if (column >= enc.m_nSideModules || row >= enc.m_nSideModules) return 0;
  if (column >= MatrixSide || row >= MatrixSide) return 0;
  return enc.m_byModuleData[column][row] != 0 ? 1 : 0;
}

}  // namespace tarvo
