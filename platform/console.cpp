#include "platform/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/control_bytes.h"
#include "platform/text_encoding.h"

namespace tarvo {
namespace {

// Bytes of a key after its first byte are taken when they arrive within this
// many tenths of a second: a terminal sends a whole sequence at once.
constexpr cc_t KeyRestTenths = 1;
// Longest control sequence taken as one key (ESC [ parameters final).
constexpr int MaxSequenceBytes = 32;
constexpr int Escape = 0x1B;

// The one state a signal handler can reach: the terminal settings to put back
// when a signal ends the run during the key wait.
termios SettingsToRestore{};

// Signals that end the run by default; the key wait gives the terminal back
// first and then lets the signal take its default course.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t EndingSignalCount = sizeof EndingSignals / sizeof EndingSignals[0];

void RestoreTerminalAndReraise(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &SettingsToRestore);
  // The handler was reset on entry and the signal stays blocked until it
  // returns, so the raised one then ends the process.
  raise(signalNumber);
}

struct SignalActions {
  struct sigaction previous[EndingSignalCount];
};

void CatchEndingSignals(SignalActions& actions) {
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndReraise;
  restore.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&restore.sa_mask);
  for (size_t i = 0; i < EndingSignalCount; ++i) {
    sigaction(EndingSignals[i], nullptr, &actions.previous[i]);
    // A signal the run was started to ignore (nohup) stays ignored.
    if (actions.previous[i].sa_handler != SIG_IGN) sigaction(EndingSignals[i], &restore, nullptr);
  }
}

void ReleaseEndingSignals(const SignalActions& actions) {
  for (size_t i = 0; i < EndingSignalCount; ++i) sigaction(EndingSignals[i], &actions.previous[i], nullptr);
}

// One byte, or -1 at the end of the input, on a read error or when a
// non-blocking terminal read finds nothing.
int ReadByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0 || errno != EINTR) return -1;
  }
}

// An escape sequence is ESC [ parameters and a final byte, ESC O and one
// byte, or ESC and one character (a key with Alt); a UTF-8 character is its
// lead byte and the continuation bytes the lead byte announces.
void ReadRestOfKey(int first) {
  if (first == Escape) {
    const int second = ReadByte();
    if (second == '[') {
      for (int i = 0; i < MaxSequenceBytes; ++i) {
        const int byte = ReadByte();
        if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) break;
      }
    } else if (second == 'O') {
      ReadByte();
    }
    return;
  }
  const int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  for (int i = 0; i < continuation && ReadByte() >= 0; ++i) {
  }
}

// One key in raw mode: no echo, no line editing, Ctrl-C is a key like any
// other. The terminal gets its settings back on every way out.
void ReadOneKeyFromTerminal() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    ReadByte();
    return;
  }
  SettingsToRestore = saved;
  SignalActions actions;
  CatchEndingSignals(actions);
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const int first = ReadByte();
  if (first >= 0) {
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = KeyRestTenths;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ReadRestOfKey(first);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ReleaseEndingSignals(actions);
}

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

  // The user's bytes in their own encoding; a terminal sees its controls as text.
  void WriteUserBytes(const char* bytes, size_t count) override {
    if (OnTerminal()) {
      WriteEscapingControls(bytes, count, WriteToStdout, nullptr);
    } else {
      std::fwrite(bytes, 1, count, stdout);
    }
  }

  void WaitForKey() override {
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) {
      ReadOneKeyFromTerminal();
    } else {
      ReadByte();
    }
  }

 private:
  bool OnTerminal() {
    if (terminal_ < 0) terminal_ = isatty(STDOUT_FILENO) ? 1 : 0;
    return terminal_ == 1;
  }

  int terminal_ = -1;      // standard output is a terminal; -1: not yet known
  int utf8Terminal_ = -1;  // ... whose character set is UTF-8
};

}  // namespace

Console& HostConsole() {
  static HostConsoleImpl console;
  return console;
}

}  // namespace tarvo
