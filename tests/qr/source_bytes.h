// Source texts for the encoder tests: bytes from plain text or repeated, and
// a readable form of any source for the failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

using Bytes = std::vector<uint8_t>;

inline Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Repeat(const std::string& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

inline std::string Describe(const Bytes& source) {
  std::string s;
  for (uint8_t b : source) s += (b >= 0x20 && b < 0x7F) ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
  return s;
}

}  // namespace tarvo
