// ZXing for Java (Debian's libzxing-core-java and libzxing-javase-java) reads
// a BMP file that tarvo wrote: the decoded text as characters and the BODY
// field of a MATMSG text as ZXing's own DoCoMo field reader takes it apart.
#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo::test {

constexpr char ZxingJavaClassPath[] = "/usr/share/java/core.jar:/usr/share/java/javase.jar";

struct ZxingJavaReading {
  std::string text;                 // UTF-8
  std::string type;                 // ZXing's ParsedResultType, e.g. "TEXT"
  std::optional<std::string> body;  // UTF-8; unset when the text has no BODY field
};

// The Java source beside this header, run by the java launcher.
inline std::string ZxingJavaSource() {
  const std::string header = __FILE__;
  return header.substr(0, header.rfind('/') + 1) + "zxing_java_matmsg.java";
}

// java and both jars are installed.
inline bool ZxingJavaAvailable() {
  return PathExists("/usr/share/java/core.jar") && PathExists("/usr/share/java/javase.jar") &&
         RunProcess("java", {"-version"}).exitStatus == 0;
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Unset when ZXing finds no symbol.
inline std::optional<ZxingJavaReading> DecodeWithZxingJava(const std::string& path) {
  const ProcessResult r = RunProcess("java", {"-cp", ZxingJavaClassPath, ZxingJavaSource(), path});
  if (r.exitStatus != 0) return std::nullopt;
  ZxingJavaReading reading;
  std::istringstream lines(r.standardOutput);
  for (std::string key, value; lines >> key >> value;) {
    if (key == "text") reading.text = FromHex(value);
    if (key == "type") reading.type = value;
    if (key == "body") reading.body = FromHex(value);
  }
  return reading;
}

}  // namespace tarvo::test
