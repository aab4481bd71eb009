// The terminal screen's choice of view and its drawing onto any file
// descriptor, for its tests.
#pragma once

#include <cstdint>

#include "platform/linux/text_encoding.h"
#include "platform/terminal_screen.h"
#include "platform/video_memory.h"

namespace tarvo {

// Character cells of a terminal; 0 where a dimension is not known (and so
// taken as large enough).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// The cells a view pixel takes: an upper half block shows two pixel rows in
// one cell (a foreground and a background colour), where the character set
// has it (UTF-8); elsewhere a pixel is two spaces on its background colour,
// one row high.
enum class CellForm { HalfBlocks, ColouredSpaces };

CellForm CellFormFor(CharacterSet charset);

// How a square is shown: view pixel (x, y) is pixel (factor x, factor y) of
// the square, for width by height view pixels; factor 0 shows no picture.
// neededColumns and neededRows are the terminal the smallest picture needs
// (one pixel per module), the text lines below included.
struct TerminalView {
  int factor = 0;
  int width = 0;
  int height = 0;
  int screenCut = 0;  // 1 when the 640 by 200 screen memory cuts the square
  int neededColumns = 0;
  int neededRows = 0;
};

// textLines: the lines below the picture, the one the cursor is left on included.
TerminalView ChooseTerminalView(int16_t sidePixels, int16_t moduleSize, TerminalSize terminal, int textLines,
                                CellForm form);

// Writes the chosen view in the cells of charset's form to fd, starting on a
// new line and with the colours reset after every cell row: a pixel the
// memory holds from the memory, one past its edges from square. Then the
// terminal-too-small notice in place of a missing picture, the screen-cut
// notice of a cut square and the key prompt, in charset (WriteOwnText).
void WriteScreenToTerminal(int fd, const VideoMemory& video, const DrawnSquare& square, int16_t sidePixels,
                           int16_t moduleSize, TerminalSize terminal, CharacterSet charset,
                           const ScreenViewTexts& texts);

}  // namespace tarvo
