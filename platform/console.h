// The console: standard output and the keyboard.
#pragma once

#include <cstddef>

namespace tarvo {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes to standard output unchanged.
  virtual void Write(const char* bytes, size_t count) = 0;
  // Waits for one key press without echo and discards the key. With no
  // keyboard attached, the end of the input counts as the key.
  virtual void WaitForKey() = 0;
};

// The console of this machine.
Console& HostConsole();

// Writes a NUL-terminated text as it is.
void ConsoleWrite(Console& console, const char* text);
// Formatted output, as printf.
void ConsolePrint(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tarvo
