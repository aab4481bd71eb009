#include "output/raster.h"

namespace tarvo {
namespace {

// The module along one axis that pixel p falls on, or -1 in the quiet zone
// and past the symbol.
int32_t ModuleOfPixel(const QrEncoder& enc, int16_t moduleSize, int32_t p) {
  if (moduleSize < 1) return -1;
  const int32_t inSymbol = p - QuietZoneModules * moduleSize;
  if (inSymbol < 0) return -1;
  const int32_t module = inSymbol / moduleSize;
  if (module >= enc.m_nSideModules || module >= MatrixSide) return -1;
  return module;
}

// Pixels leave one row, most significant bit first, as whole bytes.
struct PixelRowWriter {
  uint8_t* next;
  uint64_t pending;     // the newest pendingBits bits are not yet stored
  int32_t pendingBits;  // below 8 between calls
  int32_t room;         // pixels the row still takes
};

// Moves the whole bytes among the pending bits into the row.
void StorePendingBytes(PixelRowWriter& writer) {
  while (writer.pendingBits >= 8) {
    writer.pendingBits -= 8;
    *writer.next++ = static_cast<uint8_t>(writer.pending >> writer.pendingBits);
  }
}

// count pixels of one colour, as many as the row still takes.
void PutPixels(PixelRowWriter& writer, bool light, int32_t count) {
  if (count > writer.room) count = writer.room;
  writer.room -= count;
  while (count > 0) {
    const int32_t piece = count < 32 ? count : 32;
    writer.pending = (writer.pending << piece) | (light ? (uint64_t{1} << piece) - 1 : 0);
    writer.pendingBits += piece;
    count -= piece;
    StorePendingBytes(writer);
  }
}

constexpr int16_t MaxPutModuleSize = 32;

// Modules 0 to count - 1 of the module row, each moduleSize (at most
// MaxPutModuleSize) pixels wide; the row has room for all of them.
void PutModules(PixelRowWriter& writer, const QrEncoder& enc, int16_t moduleRow, int16_t count,
                int16_t moduleSize) {
  // Wider modules come with no count: the shift below is defined up to 63.
  if (count <= 0) return;
  const uint64_t lightModule = (uint64_t{1} << moduleSize) - 1;
  uint64_t pending = writer.pending;
  int32_t pendingBits = writer.pendingBits;
  uint8_t* next = writer.next;
  for (int16_t x = 0; x < count; ++x) {
    // Computed, not branched on: module colours follow no pattern a branch
    // predictor could learn.
    const uint64_t light = uint64_t{enc.m_byModuleData[x][moduleRow] == 0};
    pending = (pending << moduleSize) | (lightModule & (0 - light));
    pendingBits += moduleSize;
    // Four bytes at a time keep the pending bits below 64.
    if (pendingBits >= 32) {
      pendingBits -= 32;
      const uint32_t four = static_cast<uint32_t>(pending >> pendingBits);
      next[0] = static_cast<uint8_t>(four >> 24);
      next[1] = static_cast<uint8_t>(four >> 16);
      next[2] = static_cast<uint8_t>(four >> 8);
      next[3] = static_cast<uint8_t>(four);
      next += 4;
    }
  }
  writer.pending = pending;
  writer.pendingBits = pendingBits;
  writer.next = next;
  writer.room -= static_cast<int32_t>(count) * moduleSize;
  StorePendingBytes(writer);
}

}  // namespace

int16_t ImageSidePixels(const QrEncoder& enc, int16_t moduleSize) {
  return static_cast<int16_t>((enc.m_nSideModules + 2 * QuietZoneModules) * moduleSize);
}

int16_t IsDarkPixel(const QrEncoder& enc, int16_t moduleSize, int16_t x, int16_t y) {
  const int32_t column = ModuleOfPixel(enc, moduleSize, x);
  const int32_t row = ModuleOfPixel(enc, moduleSize, y);
  if (column < 0 || row < 0) return 0;
  return enc.m_byModuleData[column][row] != 0 ? 1 : 0;
}

int16_t ModuleRowOfPixelRow(const QrEncoder& enc, int16_t moduleSize, int16_t y) {
  return static_cast<int16_t>(ModuleOfPixel(enc, moduleSize, y));
}

void PackPixelRow(const QrEncoder& enc, int16_t moduleSize, int16_t moduleRow, int16_t reverse, int16_t byteCount,
                  uint8_t* row) {
  PixelRowWriter writer{row, 0, 0, 8 * static_cast<int32_t>(byteCount)};
  if (moduleRow >= 0 && moduleSize >= 1) {
    PutPixels(writer, true, QuietZoneModules * moduleSize);
    const int16_t columns = enc.m_nSideModules < MatrixSide ? enc.m_nSideModules : MatrixSide;
    const int32_t fitting = moduleSize <= MaxPutModuleSize ? writer.room / moduleSize : 0;
    const int16_t whole = static_cast<int16_t>(fitting < columns ? fitting : columns);
    PutModules(writer, enc, moduleRow, whole, moduleSize);
    // A module cut by the end of the row, or modules too wide for PutModules.
    for (int16_t x = whole; x < columns && writer.room > 0; ++x) {
      PutPixels(writer, enc.m_byModuleData[x][moduleRow] == 0, moduleSize);
    }
  }
  PutPixels(writer, true, writer.room);
  if (reverse == 1) {
    for (int16_t i = 0; i < byteCount; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
}

}  // namespace tarvo
