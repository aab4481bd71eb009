#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/linux/control_bytes.h"
#include "platform/linux/terminal_key.h"
#include "platform/linux/text_encoding.h"

namespace tarvo {
namespace {

void WriteToStream(void* stream, const char* bytes, size_t count) {
  std::fwrite(bytes, 1, count, static_cast<FILE*>(stream));
}

// One of the two streams: standard output, whose notices go to the other,
// standard error.
class HostConsoleImpl : public Console {
 public:
  HostConsoleImpl(FILE* stream, int fd, HostConsoleImpl* notices, HostConsoleImpl* lineOwner)
      : stream_(stream), fd_(fd), notices_(notices), lineOwner_(lineOwner) {}

  // A pipe or a file takes the bytes as they are, as a terminal whose
  // locale reads Shift_JIS does; any other terminal gets them in its
  // character set (WriteOwnText).
  void Write(const char* bytes, size_t count) override {
    KeepOrder();
    // The character set the bytes are shown in: a pipe's reader takes code page 932.
    const CharacterSet shown = OnTerminal() ? TerminalCharset() : CharacterSet::ShiftJis;
    WriteOwnText(bytes, count, shown, WriteToStream, stream_);
    NoteLineEnd(bytes, count);
  }

  // The user's bytes in their own encoding; a terminal sees as text every
  // byte its character set does not show as a character.
  void WriteUserBytes(const char* bytes, size_t count) override {
    KeepOrder();
    if (OnTerminal()) {
      WriteEscapingControls(bytes, count, TerminalCharset(), WriteToStream, stream_);
    } else {
      std::fwrite(bytes, 1, count, stream_);
    }
    NoteLineEnd(bytes, count);
  }

  void FinishLine() override {
    if (!lineOpen_) return;
    std::fputc('\n', stream_);
    lineOpen_ = false;
  }

  void WaitForKey() override {
    std::fflush(stdout);
    WaitForTerminalKey();
  }

  Console& Notices() override { return notices_ != nullptr ? *notices_ : *this; }

 private:
  bool OnTerminal() {
    if (terminal_ < 0) terminal_ = isatty(fd_) ? 1 : 0;
    return terminal_ == 1;
  }

  // The terminal's character set, the locale's, asked once.
  CharacterSet TerminalCharset() {
    if (!charsetKnown_) {
      terminalCharset_ = LocaleCharacterSet();
      charsetKnown_ = true;
    }
    return terminalCharset_;
  }

  // What standard output holds goes out before anything on another stream,
  // its open line ended on a terminal.
  void KeepOrder() {
    if (lineOwner_ == nullptr) return;
    lineOwner_->FinishLine();
    std::fflush(stdout);
  }

  // Only a terminal's line is ended; the bytes of a pipe or a file stay.
  void NoteLineEnd(const char* bytes, size_t count) {
    if (count > 0 && OnTerminal()) lineOpen_ = bytes[count - 1] != '\n';
  }

  FILE* stream_;
  int fd_;
  HostConsoleImpl* notices_;  // null for standard error itself
  HostConsoleImpl* lineOwner_;  // standard output, for standard error; else null
  bool lineOpen_ = false;       // the terminal's last line has no line feed yet

  int terminal_ = -1;  // the stream is a terminal; -1: not yet known
  bool charsetKnown_ = false;
  CharacterSet terminalCharset_ = CharacterSet::Ascii;  // the locale's, once known
};

}  // namespace

Console& HostConsole() {
  // Each stream knows the other: standard output its notices, standard
  // error the line standard output may have left open. The constructor
  // hands each the other's address, which it only keeps.
  struct Streams {
    Streams() : output(stdout, STDOUT_FILENO, &error, nullptr), error(stderr, STDERR_FILENO, nullptr, &output) {}
    HostConsoleImpl output;
    HostConsoleImpl error;
  };
  static Streams streams;
  return streams.output;
}

}  // namespace tarvo
