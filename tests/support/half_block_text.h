// Reads back a symbol written as half-block text: every character is one
// column of two rows, "▀" the upper inked, "▄" the lower, "█" both and a
// space neither; every line ends with a line feed.
#pragma once

#include <string>
#include <vector>

namespace tarvo::test {

struct HalfBlockText {
  bool wellFormed = false;
  std::string error;                  // where the text left that form
  std::vector<std::vector<int>> ink;  // [y][x]: 1 inked, 0 not; two rows a line
};

HalfBlockText ParseHalfBlockText(const std::string& text);

}  // namespace tarvo::test
