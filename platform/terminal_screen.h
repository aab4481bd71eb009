// Shows what was drawn into the video memory where the user can see it.
#pragma once

#include <cstdint>

#include "platform/video_memory.h"

namespace tarvo {

// The texts a view prints beside the picture: code-page-932 bytes chosen by
// the caller, each printed in the terminal's character set. Any may be null.
struct ScreenViewTexts {
  // For a square the 640 by 200 screen cuts (on the palmtop; a terminal
  // shows it whole where it can): a format taking nFittingModuleSize, the
  // largest module size whose square the screen holds whole.
  const char* screenCutNotice = nullptr;
  int16_t nFittingModuleSize = 0;
  // In place of a picture the terminal cannot hold even at one cell column
  // per module: a format taking the columns and the rows that picture needs.
  const char* terminalTooSmall = nullptr;
  // One line after the picture: a key ends the run.
  const char* keyPrompt = nullptr;
  // Said on standard error when there is no terminal to show the picture on
  // (and so no key to wait for).
  const char* noTerminal = nullptr;
};

// The whole square as the drawing gives it, past the edges of the screen
// memory too: 1 where pixel (x, y), (0, 0) at the top-left corner, has its
// bit set, 0 where it is clear.
class DrawnSquare {
 public:
  virtual ~DrawnSquare() = default;
  virtual int IsSet(int16_t x, int16_t y) const = 0;
};

class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Shows the square of sidePixels pixels, modules of moduleSize pixels,
  // drawn at the top-left corner of the 640 by 200 screen memory, then the
  // texts. Reads the memory, and square for the pixels the memory cuts.
  virtual void Show(const VideoMemory& video, const DrawnSquare& square, int16_t sidePixels, int16_t moduleSize,
                    const ScreenViewTexts& texts) = 0;
};

// The controlling terminal (/dev/tty), never standard output: each character
// cell shows two pixel rows as an upper half block, a set bit white and a
// clear bit black; where the locale's character set has no half block (is
// not UTF-8), each pixel is two spaces on its colour, one row high. The
// texts go out as the console writes the program's own. The picture fits the
// terminal: a square wider than its columns or taller than its rows (the
// lines below the picture included) is shown reduced by the smallest factor that divides the
// module size and fits, so every module stays whole cells; where none fits,
// the terminal-too-small notice stands in its place. The terminal is this
// machine's screen: a square the screen memory cuts is shown whole all the
// same, its pixels past the memory's edges taken from the drawn square, and
// the screen-cut notice says that the palmtop would cut it. With no
// controlling terminal nothing is shown and standard error says so.
ScreenView& HostTerminalScreen();

}  // namespace tarvo
