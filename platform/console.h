// The console: standard output and the keyboard.
#pragma once

#include <cstddef>

namespace tarvo {

class Console {
 public:
  // Writes the program's own text, code-page-932 bytes (plain ASCII in
  // English), to standard output: unchanged on a pipe, a file or a terminal
  // whose locale's character set is Shift_JIS, as UTF-8 on a UTF-8 terminal,
  // and on a terminal of any other character set with the bytes it does not
  // show as characters escaped as the user's bytes are.
  virtual void Write(const char* bytes, size_t count) = 0;
  // Writes bytes that came from the user (a file name, an argument, the
  // source text, a piece of a file) as they came, never converted; on a
  // terminal every byte that its locale's character set does not make a
  // printable character is shown escaped (WriteEscapingControls), so a name
  // cannot drive the terminal.
  virtual void WriteUserBytes(const char* bytes, size_t count) = 0;
  // Waits for one key press without echo and discards the key, the whole
  // escape sequence of an arrow or function key included. The key is read
  // from the controlling terminal; without one there is no key to wait for.
  virtual void WaitForKey() = 0;
  // The console's standard error, for notices and hints beside the result:
  // the same conversions, its own stream. Standard output is flushed before
  // each write to it, so that the two keep their order on one terminal.
  virtual Console& Notices() = 0;
  // On a terminal (on MS-DOS a console device), ends the line that the last
  // text left open (the Japanese result messages end without a line feed),
  // so that what follows starts a line of its own; a pipe or a file gets no
  // byte. Called as the run ends.
  virtual void FinishLine() {}

 protected:
  // Never deleted through this interface: a machine's consoles are static
  // objects, and with nothing to destroy they need no guard on MS-DOS.
  ~Console() = default;
};

// The console of this machine.
Console& HostConsole();

// Writes a NUL-terminated text of the program's own.
void ConsoleWrite(Console& console, const char* text);
// Formatted output, as printf for the conversions %s, %d and %%: the
// format's text and the %d numbers go out as the program's text, each %s
// argument as user bytes (a null one as "(null)"). Any other conversion is
// written as it stands and takes no argument.
void ConsolePrint(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tarvo
