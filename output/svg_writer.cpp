#include "output/svg_writer.h"

#include <cstring>

#include "output/raster.h"
#include "platform/output_file.h"

namespace tarvo {
namespace {

// Text of one piece of the file, written whole.
struct SvgText {
  char chars[160];
  uint16_t length;
};

void Append(SvgText& text, const char* s) {
  const size_t n = std::strlen(s);
  std::memcpy(text.chars + text.length, s, n);
  text.length = static_cast<uint16_t>(text.length + n);
}

void AppendNumber(SvgText& text, int32_t value) {
  if (value < 0) {
    text.chars[text.length++] = '-';
    value = -value;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) text.chars[text.length++] = digits[--n];
}

int16_t WriteText(FileWriteBuffer& buffer, const SvgText& text) {
  return WriteFileBuffer(buffer, reinterpret_cast<const uint8_t*>(text.chars), text.length);
}

// The root element and the background square, in modules inside, in pixels
// outside; reversed, the square is dark and the path light.
int16_t WriteHead(FileWriteBuffer& buffer, int32_t imageModules, int16_t sidePixels, int16_t reverse) {
  SvgText text{{}, 0};
  Append(text, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  AppendNumber(text, sidePixels);
  Append(text, "\" height=\"");
  AppendNumber(text, sidePixels);
  Append(text, "\" viewBox=\"0 0 ");
  AppendNumber(text, imageModules);
  Append(text, " ");
  AppendNumber(text, imageModules);
  Append(text, "\" shape-rendering=\"crispEdges\">");
  if (!WriteText(buffer, text)) return 0;
  text.length = 0;
  Append(text, "<rect width=\"");
  AppendNumber(text, imageModules);
  Append(text, "\" height=\"");
  AppendNumber(text, imageModules);
  Append(text, reverse == 1 ? "\" fill=\"#000\"/><path stroke=\"#fff\" d=\"" : "\" fill=\"#fff\"/><path stroke=\"#000\" d=\"");
  return WriteText(buffer, text);
}

// Where the path's pen stands, in modules of the image; y is the middle of a
// module row, so a stroke one module wide from it covers that row exactly.
struct Pen {
  int32_t x;
  int32_t y;
  bool placed;
};

// One run of dark modules, columns first to end - 1 of the image row, as a
// stroke: the first from an absolute point, every later one from where the
// last ended.
int16_t WriteRun(FileWriteBuffer& buffer, Pen& pen, int32_t first, int32_t end, int32_t row) {
  SvgText text{{}, 0};
  if (!pen.placed) {
    Append(text, "M");
    AppendNumber(text, first);
    Append(text, " ");
    AppendNumber(text, row);
    Append(text, ".5h");
    pen.placed = true;
  } else {
    Append(text, "m");
    AppendNumber(text, first - pen.x);
    Append(text, " ");
    AppendNumber(text, row - pen.y);
    Append(text, "h");
  }
  AppendNumber(text, end - first);
  pen.x = end;
  pen.y = row;
  return WriteText(buffer, text);
}

// Every horizontal run of dark modules, row by row from the top.
int16_t WriteRuns(FileWriteBuffer& buffer, const QrEncoder& enc) {
  const int32_t side = enc.m_nSideModules < MatrixSide ? enc.m_nSideModules : MatrixSide;
  Pen pen{0, 0, false};
  for (int32_t y = 0; y < side; ++y) {
    int32_t x = 0;
    while (x < side) {
      if (enc.m_byModuleData[x][y] == 0) {
        ++x;
        continue;
      }
      const int32_t first = x;
      while (x < side && enc.m_byModuleData[x][y] != 0) ++x;
      if (!WriteRun(buffer, pen, first + QuietZoneModules, x + QuietZoneModules, y + QuietZoneModules)) return 0;
    }
  }
  return 1;
}

int16_t WriteImage(FileWriteBuffer& buffer, const QrEncoder& enc, int16_t sidePixels, int16_t reverse) {
  const int32_t side = enc.m_nSideModules < MatrixSide ? enc.m_nSideModules : MatrixSide;
  if (!WriteHead(buffer, side + 2 * QuietZoneModules, sidePixels, reverse)) return 0;
  if (!WriteRuns(buffer, enc)) return 0;
  static const char Tail[] = "\"/></svg>\n";
  if (!WriteFileBuffer(buffer, reinterpret_cast<const uint8_t*>(Tail), sizeof Tail - 1)) return 0;
  return FlushFileBuffer(buffer);
}

}  // namespace

int16_t WriteSvgFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, const char* fileName,
                     int16_t sidePixels, int16_t reverse) {
  const int16_t handle = CreateOutputFile(file, fileName);
  if (handle < 0) return 0;
  ResetFileBuffer(buffer, handle);
  // A failed write has closed the handle already.
  if (!WriteImage(buffer, enc, sidePixels, reverse)) {
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

}  // namespace tarvo
