#include "platform/linux/terminal_key.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/process_signals.h"

namespace tarvo {
namespace {

// Bytes of a key after its first byte are taken when they arrive within this
// many tenths of a second: a terminal sends a whole sequence at once.
constexpr cc_t KeyRestTenths = 1;
// Longest control sequence taken as one key (ESC [ parameters final).
constexpr int MaxSequenceBytes = 32;
constexpr int Escape = 0x1B;

// The key mode blocks for the first byte of a key, then takes the rest of
// the key with a short timeout.
constexpr int FirstByte = 0;
constexpr int RestOfKey = 1;

// The one state the signal handlers reach: the terminal of the wait, the
// settings to give back, the key mode of each phase and whether the terminal
// is in key mode now. The waiting code changes it only while every signal
// the wait handles is blocked.
struct KeyWaitTerminal {
  int fd = -1;
  termios restore{};
  termios keyMode[2]{};
  volatile sig_atomic_t phase = FirstByte;
  volatile sig_atomic_t keyModeSet = 0;
};
KeyWaitTerminal Waiting;

// Signals whose default action stops the process (SIGSTOP cannot be caught).
constexpr int StoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void SetTerminal(const termios& settings) {
  while (tcsetattr(Waiting.fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

void GiveTerminalBack() {
  if (Waiting.keyModeSet == 0) return;
  SetTerminal(Waiting.restore);
  Waiting.keyModeSet = 0;
}

// Only a run in the foreground takes the terminal; in the background its
// read stops it (SIGTTIN) until it is brought to the foreground again.
void TakeKeyMode() {
  if (tcgetpgrp(Waiting.fd) != getpgrp()) return;
  SetTerminal(Waiting.keyMode[Waiting.phase]);
  Waiting.keyModeSet = 1;
}

// Lets the signal, blocked while its handler runs, take its default action
// now: an ending signal ends the process, a stopping one stops it (the system
// discards it for a process group no shell can continue).
void TakeDefaultAction(int signalNumber) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signalNumber, &byDefault, nullptr);
  raise(signalNumber);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void EndWithTerminalRestored(int signalNumber) {
  GiveTerminalBack();
  TakeDefaultAction(signalNumber);
}

void StopWithTerminalRestored(int signalNumber) {
  const int savedErrno = errno;
  struct sigaction ours {};
  sigaction(signalNumber, nullptr, &ours);
  GiveTerminalBack();
  TakeDefaultAction(signalNumber);
  // Continued (or the stop was discarded): ready for the next stop.
  sigaction(signalNumber, &ours, nullptr);
  TakeKeyMode();
  errno = savedErrno;
}

void TakeKeyModeAgain(int) {
  const int savedErrno = errno;
  TakeKeyMode();
  errno = savedErrno;
}

using SignalHandler = void (*)(int);

struct SignalDispositions {
  struct sigaction previous[NSIG];
  bool taken[NSIG];
};

// Calls visit for every signal the wait handles, with its handler.
template <typename Visit>
void ForEachHandledSignal(Visit visit) {
  sigset_t ending;
  EndingSignals(ending);
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&ending, s) == 1) visit(s, EndWithTerminalRestored);
  }
  for (const int s : StoppingSignals) visit(s, StopWithTerminalRestored);
  visit(SIGCONT, TakeKeyModeAgain);
}

void HandledSignals(sigset_t& set) {
  sigemptyset(&set);
  ForEachHandledSignal([&set](int s, SignalHandler) { sigaddset(&set, s); });
}

// Each handler runs with every handled signal blocked, SIGTTOU included, so
// that it can set the terminal from the background too.
void CatchSignals(SignalDispositions& dispositions, const sigset_t& handled) {
  ForEachHandledSignal([&](int s, SignalHandler handler) {
    dispositions.taken[s] = false;
    struct sigaction& previous = dispositions.previous[s];
    if (sigaction(s, nullptr, &previous) != 0) return;
    // A signal the run was started to ignore (nohup) stays ignored.
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
    struct sigaction ours {};
    ours.sa_handler = handler;
    ours.sa_mask = handled;
    dispositions.taken[s] = sigaction(s, &ours, nullptr) == 0;
  });
}

void ReleaseSignals(const SignalDispositions& dispositions) {
  ForEachHandledSignal([&](int s, SignalHandler) {
    if (dispositions.taken[s]) sigaction(s, &dispositions.previous[s], nullptr);
  });
}

// No echo, no line editing, no signals from the keyboard (Ctrl-C is a key
// like any other), no flow control (nor Ctrl-S).
termios KeyMode(const termios& saved, cc_t minimumBytes, cc_t tenths) {
  termios mode = saved;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  mode.c_iflag &= static_cast<tcflag_t>(~IXON);
  mode.c_cc[VMIN] = minimumBytes;
  mode.c_cc[VTIME] = tenths;
  return mode;
}

// One byte, or -1 at the end of the input (a hang-up), on a read error or
// when a timed read finds nothing.
int ReadByte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(fd, &byte, 1);
    if (got == 1) return byte;
    if (got == 0 || errno != EINTR) return -1;
  }
}

// An escape sequence is ESC [ parameters and a final byte, ESC O and one
// byte, or ESC and one character (a key with Alt); a UTF-8 character is its
// lead byte and the continuation bytes the lead byte announces.
void ReadRestOfKey(int fd, int first) {
  if (first == Escape) {
    const int second = ReadByte(fd);
    if (second == '[') {
      for (int i = 0; i < MaxSequenceBytes; ++i) {
        const int byte = ReadByte(fd);
        if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) break;
      }
    } else if (second == 'O') {
      ReadByte(fd);
    }
    return;
  }
  const int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  for (int i = 0; i < continuation && ReadByte(fd) >= 0; ++i) {
  }
}

}  // namespace

void WaitForTerminalKey() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return;
  }
  sigset_t handled;
  sigset_t outside;
  HandledSignals(handled);
  sigprocmask(SIG_BLOCK, &handled, &outside);
  Waiting.fd = fd;
  Waiting.restore = saved;
  Waiting.keyMode[FirstByte] = KeyMode(saved, 1, 0);
  Waiting.keyMode[RestOfKey] = KeyMode(saved, 0, KeyRestTenths);
  Waiting.phase = FirstByte;
  Waiting.keyModeSet = 0;
  SignalDispositions dispositions;
  CatchSignals(dispositions, handled);
  TakeKeyMode();
  sigprocmask(SIG_SETMASK, &outside, nullptr);

  const int first = ReadByte(fd);
  if (first >= 0) {
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    Waiting.phase = RestOfKey;
    if (Waiting.keyModeSet != 0) SetTerminal(Waiting.keyMode[RestOfKey]);
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    ReadRestOfKey(fd, first);
  }

  // A signal that arrives from here on finds the terminal given back and
  // takes its course once the mask is lifted.
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  GiveTerminalBack();
  ReleaseSignals(dispositions);
  Waiting.fd = -1;
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  close(fd);
}

}  // namespace tarvo
