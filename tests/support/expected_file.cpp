/*
 * Depending on one environment variable, either writes the given bytes out or reads the stored
 * file back whole and compares; both ways report through the returned string, empty for success.
 */
#include "tests/support/expected_file.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvo::test {
namespace {

bool Regenerating() {
  const char* value = std::getenv("TARVO_REGENERATE_EXPECTED");
  // Only the exact value "1" switches to writing; "0", "true" or an empty value still compares.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

std::string CompareWithExpectedFile(const std::string& path, const std::string& bytes) {
  if (Regenerating()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? "" : "could not write " + path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + " is missing (TARVO_REGENERATE_EXPECTED=1 writes it)";
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected == bytes) return "";
  // Stops at the shorter length when one is a prefix of the other: "abc" against "abcd" gives byte
  // 3, counted from 0.
  size_t at = 0;
  while (at < expected.size() && at < bytes.size() && expected[at] == bytes[at]) ++at;
  return path + ": " + std::to_string(bytes.size()) + " bytes made, " + std::to_string(expected.size()) +
         " expected, the first difference at byte " + std::to_string(at);
}

}  // namespace tarvo::test
