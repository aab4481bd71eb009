// Debian's command-line QR decoders read a BMP file that tarvo wrote.
#pragma once

#include <cctype>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/run_executable.h"

namespace tarvo::test {

// zbarimg with --raw and -Sbinary prints the symbol's bytes as they are (kanji
// mode as Shift_JIS too), with no line feed; exit status 4 means no symbol.
inline std::optional<std::string> DecodeWithZbarimg(const std::string& path) {
  const ProcessResult r = RunProcess("zbarimg", {"--nodbus", "-q", "--raw", "-Sbinary", path});
  if (r.exitStatus != 0) return std::nullopt;
  return r.standardOutput;
}

struct ZxingResult {
  std::string bytes;
  std::string eccLevel;  // "L", "M", "Q" or "H"
};

// ZXingReader prints a report per symbol: its "Bytes:" line carries the data
// as hexadecimal bytes, "EC Level:" the level. It prints nothing (and exits 0)
// for an image it cannot read.
inline std::optional<ZxingResult> DecodeWithZxingReader(const std::string& path) {
  const ProcessResult r = RunProcess("ZXingReader", {"-format", "QRCode", path});
  std::istringstream lines(r.standardOutput);
  std::optional<ZxingResult> result;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Bytes:", 0) == 0) {
      if (!result) result = ZxingResult{};
      std::istringstream hex(line.substr(6));
      for (std::string byte; hex >> byte;) result->bytes += static_cast<char>(std::stoi(byte, nullptr, 16));
    } else if (line.rfind("EC Level:", 0) == 0 && result) {
      std::istringstream level(line.substr(9));
      level >> result->eccLevel;
    }
  }
  return result;
}

}  // namespace tarvo::test
