/*
 * Walks the text once, matching each position against four cells and growing two pixel rows side
 * by side, which a line feed appends to the result together.
 */
#include "tests/support/half_block_text.h"

#include <cstring>

namespace tarvo::test {

HalfBlockText ParseHalfBlockText(const std::string& text) {
  static const struct {
    const char* bytes;
    int upper;
    int lower;
  } Cells[] = {{" ", 0, 0}, {"\xe2\x96\x80", 1, 0}, {"\xe2\x96\x84", 0, 1}, {"\xe2\x96\x88", 1, 1}};
  HalfBlockText result;
  std::vector<int> upper;
  std::vector<int> lower;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      result.ink.push_back(upper);
      result.ink.push_back(lower);
      upper.clear();
      lower.clear();
      ++at;
      continue;
    }
    bool known = false;
    for (const auto& cell : Cells) {
      const size_t n = std::strlen(cell.bytes);
      // compare clamps at the end of the text, so a character cut short there just fails to match.
      if (text.compare(at, n, cell.bytes) != 0) continue;
      upper.push_back(cell.upper);
      lower.push_back(cell.lower);
      at += n;
      known = true;
      break;
    }
    if (!known) {
      result.error = "an unexpected byte at " + std::to_string(at);
      return result;
    }
  }
  // Both rows grow together, so testing one is enough; empty text passes with no rows.
  if (!upper.empty()) {
    result.error = "the last line has no line feed";
    return result;
  }
  result.wellFormed = true;
  return result;
}

}  // namespace tarvo::test
