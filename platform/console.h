// The console: standard output and the keyboard.
#pragma once

#include <cstddef>

namespace tarvo {

class Console {
 public:
  virtual ~Console() = default;
  // Writes code-page-932 bytes to standard output: unchanged, or as UTF-8 on
  // a terminal whose locale's character set is UTF-8.
  virtual void Write(const char* bytes, size_t count) = 0;
  // Waits for one key press without echo and discards the key, the whole
  // escape sequence of an arrow or function key included. The key is read
  // from the controlling terminal; without one there is no key to wait for.
  virtual void WaitForKey() = 0;
};

// The console of this machine.
Console& HostConsole();

// Writes a NUL-terminated text as it is.
void ConsoleWrite(Console& console, const char* text);
// Formatted output, as printf.
void ConsolePrint(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tarvo
