#include "platform/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_key.h"
#include "platform/text_encoding.h"

namespace tarvo {
namespace {

void WriteToStdout(void*, const char* bytes, size_t count) { std::fwrite(bytes, 1, count, stdout); }

class HostConsoleImpl : public Console {
 public:
  // A terminal whose locale reads UTF-8 gets UTF-8; anything else (a pipe, a
  // file, another character set) gets the bytes as they are.
  void Write(const char* bytes, size_t count) override {
    if (utf8Terminal_ < 0) utf8Terminal_ = (isatty(STDOUT_FILENO) && LocaleCharsetIsUtf8()) ? 1 : 0;
    if (utf8Terminal_ == 1) {
      Cp932ToUtf8(bytes, count, WriteToStdout, nullptr);
    } else {
      std::fwrite(bytes, 1, count, stdout);
    }
  }

  void WaitForKey() override {
    std::fflush(stdout);
    WaitForTerminalKey();
  }

 private:
  int utf8Terminal_ = -1;  // not yet known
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
