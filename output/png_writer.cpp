#include "output/png_writer.h"

#include <cstddef>

#include "output/png_crc.h"
#include "platform/output_file.h"

namespace tarvo {
namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t PixelsPerMetre = 3780;  // 96 dots per inch, as the BMP says
constexpr uint8_t FilterNone = 0;

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// One chunk: its length, type, data and the CRC of type and data. Nothing
// more is written once a write has failed.
void WriteChunk(PngWriterState& state, const char (&type)[5], const uint8_t* data, uint16_t length) {
  if (state.failed != 0) return;
  uint8_t head[8];
  PutU32(head, length);
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
  uint8_t crc[4];
  const uint32_t typeCrc = UpdatePngCrc(PngCrcStart, head + 4, 4);
  PutU32(crc, PngCrcEnd(length != 0 ? UpdatePngCrc(typeCrc, data, length) : typeCrc));
  FileWriteBuffer& buffer = *state.buffer;
  if (!WriteFileBuffer(buffer, head, sizeof head) || (length != 0 && !WriteFileBuffer(buffer, data, length)) ||
      !WriteFileBuffer(buffer, crc, sizeof crc)) {
    state.failed = 1;
  }
}

// Each piece of the compressed stream is one IDAT chunk.
void WriteIdatChunk(void* context, const char* bytes, size_t count) {
  static_assert(DeflateOutputBytes <= 65535, "a piece fits a write");
  WriteChunk(*static_cast<PngWriterState*>(context), "IDAT", reinterpret_cast<const uint8_t*>(bytes),
             static_cast<uint16_t>(count));
}

void WriteHeaderChunks(PngWriterState& state, int16_t sidePixels) {
  uint8_t header[13] = {};
  PutU32(header, static_cast<uint32_t>(sidePixels));
  PutU32(header + 4, static_cast<uint32_t>(sidePixels));
  header[8] = 1;  // bit depth; colour type 0 (greyscale), deflate, adaptive filters, no interlace
  WriteChunk(state, "IHDR", header, sizeof header);
  uint8_t physical[9];
  PutU32(physical, PixelsPerMetre);
  PutU32(physical + 4, PixelsPerMetre);
  physical[8] = 1;  // the unit is the metre
  WriteChunk(state, "pHYs", physical, sizeof physical);
}

// How the first copies of module rows are searched: a match pays when it
// spans several modules, so the wider the module the longer the string a
// match is looked up by. A small image (under 2 KB of first rows) looks at
// few candidates; under 1 KB, with modules 1, 2, 4 or 8 pixels wide, it is
// not searched at all: its bytes are whole modules, so few byte values
// occur, their literals are short and a search would cost the run more than
// it saves (a version 1 symbol at 4 pixels: 191 bytes instead of 207). From
// 17 pixels on a row is long and a module spans two bytes or more, so a
// match found is taken whole, which keeps the time down.
DeflateSearch SearchForModuleSize(int16_t moduleSize, uint32_t searchedBytes) {
  const bool bytesHoldWholeModules = moduleSize <= 8 && 8 % moduleSize == 0;
  if (searchedBytes < 1024 && bytesHoldWholeModules) return {searchedBytes, 5, 0, 32};
  if (searchedBytes < 2048) return {searchedBytes, 5, 4, 32};
  if (moduleSize < 4) return {searchedBytes, 4, 64, 32};
  if (moduleSize < 12) return {searchedBytes, 5, 16, 32};
  if (moduleSize < 17) return {searchedBytes, 6, 64, 32};
  return {searchedBytes, 8, 256, 8};
}

// The image rows of one module row are the same bytes, so each module row is
// packed once (after its filter byte) and compressed as that many repeats.
void WriteImageData(PngWriterState& state, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
                    int16_t reverse) {
  const int16_t rowBytes = static_cast<int16_t>((sidePixels + 7) / 8);
  const uint32_t moduleRows = static_cast<uint32_t>(moduleSize > 0 ? sidePixels / moduleSize + 1 : 1);
  StartDeflateStream(state.deflate, WriteIdatChunk, &state,
                     SearchForModuleSize(moduleSize, moduleRows * static_cast<uint32_t>(rowBytes + 1)));
  state.row[0] = FilterNone;
  for (int16_t y = 0; y < sidePixels && state.failed == 0;) {
    const int16_t moduleRow = ModuleRowOfPixelRow(enc, moduleSize, y);
    int16_t end = static_cast<int16_t>(y + 1);
    while (end < sidePixels && ModuleRowOfPixelRow(enc, moduleSize, end) == moduleRow) ++end;
    PackPixelRow(enc, moduleSize, moduleRow, reverse, rowBytes, state.row + 1);
    DeflateRepeatedRow(state.deflate, state.row, static_cast<size_t>(rowBytes) + 1, static_cast<uint32_t>(end - y));
    y = end;
  }
  if (state.failed == 0) FinishDeflateStream(state.deflate);
}

// The whole file into the buffer, flushed; 0 after a failed write.
int16_t WriteImage(PngWriterState& state, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
                   int16_t reverse) {
  FileWriteBuffer& buffer = *state.buffer;
  if (!WriteFileBuffer(buffer, Signature, sizeof Signature)) return 0;
  WriteHeaderChunks(state, sidePixels);
  WriteImageData(state, enc, moduleSize, sidePixels, reverse);
  WriteChunk(state, "IEND", nullptr, 0);
  return state.failed == 0 ? FlushFileBuffer(buffer) : 0;
}

}  // namespace

int16_t WritePngFile(PngWriterState& state, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                     int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse) {
  const int16_t handle = CreateOutputFile(file, fileName);
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  state.buffer = &buffer;
  state.failed = 0;
  // A failed write has closed the handle already.
  if (!WriteImage(state, enc, moduleSize, sidePixels, reverse)) {
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
