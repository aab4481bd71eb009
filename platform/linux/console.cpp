#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/linux/control_bytes.h"
#include "platform/linux/terminal_key.h"
#include "platform/linux/text_encoding.h"

namespace tarvo {
namespace {

void WriteToStdout(void*, const char* bytes, size_t count) { std::fwrite(bytes, 1, count, stdout); }

class HostConsoleImpl : public Console {
 public:
  // A terminal whose locale reads UTF-8 gets UTF-8; anything else (a pipe, a
  // file, another character set) gets the bytes as they are.
  void Write(const char* bytes, size_t count) override {
    if (utf8Terminal_ < 0) utf8Terminal_ = (OnTerminal() && LocaleCharsetIsUtf8()) ? 1 : 0;
    if (utf8Terminal_ == 1) {
      Cp932ToUtf8(bytes, count, WriteToStdout, nullptr);
    } else {
      std::fwrite(bytes, 1, count, stdout);
    }
  }

  // The user's bytes in their own encoding; a terminal sees as text every
  // byte its character set does not show as a character.
  void WriteUserBytes(const char* bytes, size_t count) override {
    if (OnTerminal()) {
      if (!charsetKnown_) {
        terminalCharset_ = LocaleCharacterSet();
        charsetKnown_ = true;
      }
      WriteEscapingControls(bytes, count, terminalCharset_, WriteToStdout, nullptr);
    } else {
      std::fwrite(bytes, 1, count, stdout);
    }
  }

  void WaitForKey() override {
    std::fflush(stdout);
    WaitForTerminalKey();
  }

 private:
  bool OnTerminal() {
    if (terminal_ < 0) terminal_ = isatty(STDOUT_FILENO) ? 1 : 0;
    return terminal_ == 1;
  }

  int terminal_ = -1;      // standard output is a terminal; -1: not yet known
  int utf8Terminal_ = -1;  // ... whose character set is UTF-8
  bool charsetKnown_ = false;
  CharacterSet terminalCharset_ = CharacterSet::Ascii;  // the locale's, once known
};

}  // namespace

Console& HostConsole() {
  static HostConsoleImpl console;
  return console;
}

}  // namespace tarvo
