/*
 * Reads the bytes of a drawn picture back into rows of pixels and checks their form on the way.
 * ParseTerminalPicture takes one cell row per round: ApplySgr updates the current colours from
 * each escape sequence, and each cell then adds pixels in those colours. A broken form ends the
 * parse with error set and wellFormed still false. PictureImage enlarges the finished rows into a
 * grayscale image.
 */
#include "tests/support/terminal_picture.h"

#include <cstdint>

namespace tarvo::test {
namespace {

// Both markers are negative, so one test for < 0 rejects them where a real pixel is needed. They
// differ because the default colour is allowed as the lower half of the last row.
constexpr int NoColour = -1;
constexpr int DefaultColour = -2;
const std::string UpperHalfBlock = "\xe2\x96\x80";
const std::string SpacePixel = "  ";
const std::string NewLine = "\r\n";
const std::string Reset = "\x1b[0m";

struct Colours {
  int foreground = NoColour;
  int background = NoColour;
};

// Applies one SGR parameter list; false for a sequence the picture never uses.
bool ApplySgr(const std::string& parameters, Colours& colours) {
  if (parameters == "0") {
    colours = Colours{};
  } else if (parameters == "38;5;231") {
    colours.foreground = WhitePixel;
  } else if (parameters == "38;5;16") {
    colours.foreground = BlackPixel;
  } else if (parameters == "48;5;231") {
    colours.background = WhitePixel;
  } else if (parameters == "48;5;16") {
    colours.background = BlackPixel;
  } else if (parameters == "49") {
    colours.background = DefaultColour;
  } else {
    return false;
  }
  return true;
}

}  // namespace

TerminalPicture ParseTerminalPicture(const std::string& bytes) {
  TerminalPicture picture;
  if (bytes.compare(0, NewLine.size(), NewLine) != 0) {
    picture.error = "the picture does not start on a new line";
    return picture;
  }
  size_t at = NewLine.size();
  bool lastRowOdd = false;  // a half-block row whose lower half was no pixel
  // One cell row per round, until the bytes are no cell row.
  while (at < bytes.size() && (bytes.compare(at, 2, "\x1b[") == 0 || bytes.compare(at, 3, UpperHalfBlock) == 0 ||
                               bytes.compare(at, 2, SpacePixel) == 0)) {
    if (lastRowOdd) {
      picture.error = "a cell row after the last one";
      return picture;
    }
    Colours colours;
    std::vector<int> upper, lower;
    int halfBlocks = 0;
    int spaces = 0;
    for (;;) {
      if (bytes.compare(at, Reset.size() + NewLine.size(), Reset + NewLine) == 0) {
        at += Reset.size() + NewLine.size();
        break;
      }
      if (bytes.compare(at, UpperHalfBlock.size(), UpperHalfBlock) == 0) {
        // The upper half must be a real pixel, while the background may also be the terminal's
        // default.
        if (colours.foreground < 0 || colours.background == NoColour) {
          picture.error = "a cell without both colours at byte " + std::to_string(at);
          return picture;
        }
        upper.push_back(colours.foreground);
        lower.push_back(colours.background);
        at += UpperHalfBlock.size();
        ++halfBlocks;
        continue;
      }
      if (bytes.compare(at, SpacePixel.size(), SpacePixel) == 0) {
        if (colours.background < 0) {
          picture.error = "a space pixel without its colour at byte " + std::to_string(at);
          return picture;
        }
        upper.push_back(colours.background);
        at += SpacePixel.size();
        ++spaces;
        continue;
      }
      // The parameters lie between the two-byte introducer and the next 'm': "\x1b[38;5;231m"
      // hands 38;5;231 to ApplySgr.
      const size_t end = bytes.compare(at, 2, "\x1b[") == 0 ? bytes.find('m', at) : std::string::npos;
      if (end == std::string::npos || !ApplySgr(bytes.substr(at + 2, end - at - 2), colours)) {
        picture.error = "unexpected bytes in a cell row at byte " + std::to_string(at);
        return picture;
      }
      at = end + 1;
    }
    if ((halfBlocks > 0 && spaces > 0) || (!picture.rows.empty() && picture.halfBlocks != (halfBlocks > 0))) {
      picture.error = "half blocks and spaces in one picture";
      return picture;
    }
    picture.halfBlocks = halfBlocks > 0;
    if (!picture.rows.empty() && upper.size() != picture.rows.front().size()) {
      picture.error = "cell rows of different widths";
      return picture;
    }
    // The lower halves must be all pixels or all default. A picture 5 pixels high takes three
    // half-block rows; the third has only defaults below, so it adds one pixel row and no cell row
    // may follow it.
    size_t defaults = 0;
    for (const int colour : lower) defaults += colour == DefaultColour ? 1 : 0;
    if (defaults != 0 && defaults != lower.size()) {
      picture.error = "a lower half without colour inside the picture";
      return picture;
    }
    picture.rows.push_back(upper);
    if (picture.halfBlocks && defaults == 0) picture.rows.push_back(lower);
    lastRowOdd = picture.halfBlocks && defaults != 0;
  }
  picture.rest = bytes.substr(at);
  picture.wellFormed = true;
  return picture;
}

// Each pixel is repeated scale times across and each row scale times down: 3 by 2 pixels at scale
// 4 become an image 12 wide and 8 high.
GrayImage PictureImage(const TerminalPicture& picture, int scale) {
  GrayImage image;
  image.height = static_cast<int>(picture.rows.size()) * scale;
  image.width = picture.rows.empty() ? 0 : static_cast<int>(picture.rows.front().size()) * scale;
  for (const std::vector<int>& row : picture.rows) {
    for (int copy = 0; copy < scale; ++copy) {
      for (const int pixel : row) {
        for (int i = 0; i < scale; ++i) image.pixels.push_back(pixel == WhitePixel ? uint8_t{255} : uint8_t{0});
      }
    }
  }
  return image;
}

}  // namespace tarvo::test
