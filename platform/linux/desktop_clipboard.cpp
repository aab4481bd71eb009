#include "platform/linux/desktop_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/desktop_clipboard_internal.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/text_encoding.h"

namespace tarvo {
namespace {

constexpr uint16_t ClipboardUnavailable = 1;
constexpr uint16_t RepresentationNotFound = 2;
constexpr uint16_t TextIndex = 0;
constexpr uint16_t GledbinIndex = 1;
constexpr char TextName[] = "TEXT";
constexpr char GledbinName[] = "GLEDBIN";
// How often a helper that closed its output is asked whether it has ended.
constexpr int ReapPollMilliseconds = 2;

const char* const WaylandHelper[] = {"wl-paste", "--no-newline", nullptr};
const char* const XclipHelper[] = {"xclip", "-selection", "clipboard", "-o", nullptr};
const char* const XselHelper[] = {"xsel", "--clipboard", "--output", nullptr};

int IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return (value != nullptr && value[0] != 0) ? 1 : 0;
}

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A run started with SIGCHLD ignored (as some launchers do) would have its
// children reaped by the kernel, and waiting for the helper would fail.
void LetChildrenBeWaitedFor() {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(SIGCHLD, &defaults, nullptr);
}

// The ending signals held back while a helper runs, the signal mask to give
// back afterwards, and a descriptor that is readable while one is pending
// (-1 when none could be had: the waits then notice the signal between reads
// and at the time limit).
struct HeldSignals {
  sigset_t held;
  sigset_t outside;
  int fd = -1;
};

// Holds back every signal that would end the run now (a terminal's Ctrl-C,
// Ctrl-\ or hang-up, a kill of the run's process group, a timer...). The
// helper, in a group of its own, does not get them, so the run ends it first.
void HoldEndingSignals(HeldSignals& signals) {
  sigprocmask(SIG_BLOCK, nullptr, &signals.outside);
  EndingSignalsToHold(signals.held);
  sigprocmask(SIG_BLOCK, &signals.held, nullptr);
  signals.fd = signalfd(-1, &signals.held, SFD_NONBLOCK | SFD_CLOEXEC);
}

int EndingSignalPending(const HeldSignals& signals) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&signals.held, s) == 1 && sigismember(&pending, s) == 1) return 1;
  }
  return 0;
}

// Gives the mask back as it was. Called once the helper's group is ended and
// the helper reaped: a held signal still pending then takes its default
// action and ends the run as it would have.
void ReleaseEndingSignals(const HeldSignals& signals) {
  if (signals.fd >= 0) close(signals.fd);
  sigprocmask(SIG_SETMASK, &signals.outside, nullptr);
}

// Stdin and stderr on /dev/null, stdout into the pipe; SIGPIPE as by default
// whatever this process does with it, and the signal mask this process had
// before it held back the ending signals. The helper leads a process group of
// its own, so that whatever it starts is ended with it.
int SpawnHelper(const char* const* argv, int outputFd, const sigset_t& mask, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Reads until the end of the output, the bound, the deadline or an ending
// signal. Returns 1 at the end of the output, 0 on a hang, an error or a
// signal; sets bCut at the bound.
int ReadHelperOutput(int fd, long deadline, const HeldSignals& signals, HelperOutput& output) {
  for (;;) {
    if (EndingSignalPending(signals)) return 0;
    const long left = deadline - NowMs();
    if (left <= 0) return 0;
    pollfd ready[2] = {{fd, POLLIN, 0}, {signals.fd, POLLIN, 0}};
    const int polled = poll(ready, 2, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return 0;
    if (ready[0].revents == 0) continue;
    // One byte more than the bound tells that there is more.
    const ssize_t got = read(fd, output.pbyText + output.nLength, ClipboardCaptureBytes + 1 - output.nLength);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) return 1;
    output.nLength += static_cast<size_t>(got);
    if (output.nLength > ClipboardCaptureBytes) {
      output.nLength = ClipboardCaptureBytes;
      output.bCut = 1;
      return 1;
    }
  }
}

// Ends the helper's process group: the helper and whatever it started. The
// helper is not yet reaped, so its number cannot have passed to another group.
void EndHelperGroup(pid_t pid) { kill(-pid, SIGKILL); }

// Waits for the helper to end until the deadline or an ending signal, else
// ends it; then ends what it left behind in its group and reaps it. Returns
// its status, or -1 when it had to be ended.
int ReapHelper(pid_t pid, long deadline, const HeldSignals& signals) {
  int ended = 0;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT: the helper stays unreaped, and its group number stays its own.
    const int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == pid) {
      ended = 1;
      break;
    }
    if (waited < 0 && errno != EINTR) break;
    if (NowMs() >= deadline || EndingSignalPending(signals)) break;
    pollfd signalled{signals.fd, POLLIN, 0};
    poll(&signalled, 1, ReapPollMilliseconds);
  }
  EndHelperGroup(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ended ? status : -1;
}

// Copies bytes into the representation, with every line break as CR LF
// when multiLine is 1; returns the length written.
size_t CopyLines(const char* text, size_t length, int multiLine, char* out) {
  size_t written = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out[written++] = c;
      continue;
    }
    if (multiLine == 0) break;
    out[written++] = '\r';
    out[written++] = '\n';
    if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
  }
  return written;
}

int HasLineBreak(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') return 1;
  }
  return 0;
}

void FreeRepresentation(ClipboardRepresentation& representation) {
  std::free(representation.pbyData);
  representation = ClipboardRepresentation{};
}

class DesktopClipboardImpl : public SystemManager {
 public:
  uint16_t Service(uint16_t function, const SmArguments& args) override {
    switch (function) {
      case SmOpenClipboard:
        return Open();
      case SmFindRepresentation:
        return Find(args);
      case SmReadRepresentation:
        Read(args);
        return 0;
      case SmCloseClipboard:
        Close();
        return 0;
      default:
        return ClipboardUnavailable;
    }
  }

 private:
  uint16_t Open() {
    Close();
    if (ReadDesktopClipboard(text_) != 1) {
      Close();
      return ClipboardUnavailable;
    }
    return 0;
  }

  uint16_t Find(const SmArguments& args) {
    if (text_.pbyText == nullptr || args.pszName == nullptr) return RepresentationNotFound;
    int multiLine = 0;
    if (std::strcmp(args.pszName, TextName) == 0) {
      index_ = TextIndex;
    } else if (std::strcmp(args.pszName, GledbinName) == 0) {
      index_ = GledbinIndex;
      multiLine = 1;
    } else {
      return RepresentationNotFound;
    }
    FreeRepresentation(found_);
    if (!BuildClipboardRepresentation(text_, multiLine, found_)) return RepresentationNotFound;
    *args.pnIndexOut = index_;
    *args.pnLengthOut = found_.nReportedLength;
    return 0;
  }

  void Read(const SmArguments& args) const {
    if (found_.pbyData == nullptr || args.nIndex != index_ || args.pbyBuffer == nullptr) return;
    const size_t count = args.nLength < found_.nLength ? args.nLength : found_.nLength;
    std::memcpy(args.pbyBuffer, found_.pbyData, count);
  }

  void Close() {
    FreeRepresentation(found_);
    std::free(text_.pbyText);
    text_ = HelperOutput{};
  }

  HelperOutput text_;
  ClipboardRepresentation found_;
  uint16_t index_ = TextIndex;
};

}  // namespace

int RunClipboardHelper(const char* const* argv, int timeLimitMs, HelperOutput& output) {
  output = HelperOutput{};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  LetChildrenBeWaitedFor();
  // Held from before the helper starts, so that no ending signal can end the
  // run while the helper lives.
  HeldSignals signals;
  HoldEndingSignals(signals);
  pid_t pid = 0;
  const int spawnError = SpawnHelper(argv, fds[1], signals.outside, pid);
  close(fds[1]);
  if (spawnError != 0) {
    close(fds[0]);
    ReleaseEndingSignals(signals);
    return -1;
  }
  const long deadline = NowMs() + timeLimitMs;
  output.pbyText = static_cast<char*>(std::malloc(ClipboardCaptureBytes + 1));
  const int complete = output.pbyText != nullptr && ReadHelperOutput(fds[0], deadline, signals, output);
  close(fds[0]);
  // A helper cut at the bound or hung is ended; a finished one is reaped.
  if (!complete || output.bCut) EndHelperGroup(pid);
  const int status = ReapHelper(pid, deadline, signals);
  ReleaseEndingSignals(signals);
  const int succeeded = complete && (output.bCut || (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0));
  if (!succeeded) {
    std::free(output.pbyText);
    output = HelperOutput{};
    return 0;
  }
  return 1;
}

int ReadDesktopClipboard(HelperOutput& output) {
  const char* const* const helpers[] = {IsSet("WAYLAND_DISPLAY") ? WaylandHelper : nullptr,
                                        IsSet("DISPLAY") ? XclipHelper : nullptr,
                                        IsSet("DISPLAY") ? XselHelper : nullptr};
  for (const char* const* argv : helpers) {
    if (argv == nullptr) continue;
    const int result = RunClipboardHelper(argv, ClipboardHelperTimeLimitMs, output);
    if (result >= 0) return result;
  }
  return 0;
}

int BuildClipboardRepresentation(const HelperOutput& text, int multiLine, ClipboardRepresentation& out) {
  out = ClipboardRepresentation{};
  // The rest of a cut text is unknown, so only a line ending within it is whole.
  if (text.bCut && (multiLine == 1 || !HasLineBreak(text.pbyText, text.nLength))) {
    out.nReportedLength = LongestReportedLength;
    return 1;
  }
  const size_t capacity = (multiLine == 1 ? 2 * text.nLength : text.nLength) + 1;
  char* lines = static_cast<char*>(std::malloc(capacity));
  char* converted = static_cast<char*>(std::malloc(capacity));
  if (lines == nullptr || converted == nullptr) {
    std::free(lines);
    std::free(converted);
    return 0;
  }
  const size_t length = CopyLines(text.pbyText, text.nLength, multiLine, lines);
  const long convertedLength = Utf8ToCp932(lines, length, converted, capacity);
  if (convertedLength >= 0) {
    std::free(lines);
    out.pbyData = converted;
    out.nLength = static_cast<size_t>(convertedLength);
  } else {
    std::free(converted);
    out.pbyData = lines;
    out.nLength = length;
  }
  out.nReportedLength = out.nLength > LongestReportedLength ? LongestReportedLength : static_cast<uint16_t>(out.nLength);
  return 1;
}

SystemManager& DesktopClipboard() {
  static DesktopClipboardImpl clipboard;
  return clipboard;
}

}  // namespace tarvo
