// Reads back a picture drawn on a terminal, set with 256-colour SGR sequences,
// in either of its forms: upper half blocks, each cell "▀" showing the pixel
// above in its foreground colour and the pixel below in its background
// colour; or, where the character set has no half block, each pixel two
// spaces on its background colour, one row high.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qr_decoders.h"

namespace tarvo::test {

constexpr int WhitePixel = 1;
constexpr int BlackPixel = 0;

struct TerminalPicture {
  bool wellFormed = false;
  bool halfBlocks = false;              // the cells were half blocks (else spaces)
  std::string error;                    // where the bytes left the expected form
  std::vector<std::vector<int>> rows;   // [y][x]: WhitePixel or BlackPixel
  std::string rest;                     // the bytes after the picture
};

// The picture must start with CR LF; every cell row ends with the reset
// sequence and CR LF, and all rows have one form. A lower half in the
// terminal's default background (below an odd last row) is no pixel.
TerminalPicture ParseTerminalPicture(const std::string& bytes);

// The picture as a grayscale image, white 255 and black 0, each pixel a
// square of scale image pixels (as a phone sees a cell, larger than a dot).
GrayImage PictureImage(const TerminalPicture& picture, int scale = 1);

}  // namespace tarvo::test
