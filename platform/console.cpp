#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvo {
namespace {

// Reads one byte; the end of the input and a read error end the wait as well.
void ReadOneByte() {
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

// One key in raw mode: no echo, no line editing, Ctrl-C is a key like any other.
void ReadOneKeyFromTerminal() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    ReadOneByte();
    return;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ReadOneByte();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

class HostConsoleImpl : public Console {
 public:
  void Write(const char* bytes, size_t count) override { std::fwrite(bytes, 1, count, stdout); }

  void WaitForKey() override {
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) {
      ReadOneKeyFromTerminal();
    } else {
      ReadOneByte();
    }
  }
};

}  // namespace

Console& HostConsole() {
  static HostConsoleImpl console;
  return console;
}

void ConsoleWrite(Console& console, const char* text) { console.Write(text, std::strlen(text)); }

void ConsolePrint(Console& console, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(needed) < sizeof small) {
    console.Write(small, static_cast<size_t>(needed));
  } else {
    const size_t size = static_cast<size_t>(needed) + 1;
    char* large = static_cast<char*>(std::malloc(size));
    if (large != nullptr) {
      std::vsnprintf(large, size, format, again);
      console.Write(large, static_cast<size_t>(needed));
      std::free(large);
    }
  }
  va_end(again);
}

}  // namespace tarvo
