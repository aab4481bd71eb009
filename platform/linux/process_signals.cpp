#include "platform/linux/process_signals.h"

#include <csignal>

namespace tarvo {
namespace {

// The standard signals whose default action is to end the process (with or
// without a core dump); SIGKILL is left out because it cannot be held.
constexpr int StandardEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

bool IsIgnored(int signalNumber) {
  struct sigaction current {};
  if (sigaction(signalNumber, nullptr, &current) != 0) return true;
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void IgnoreWriteFailureSignals() {
  std::signal(SIGPIPE, SIG_IGN);  // the write fails with EPIPE
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG
}

void EndingSignals(sigset_t& set) {
  sigemptyset(&set);
  for (const int s : StandardEndingSignals) sigaddset(&set, s);
  // The real-time signals are numbered at run time (the C library keeps the
  // first few for itself).
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
}

void EndingSignalsToHold(sigset_t& set) {
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EndingSignals(set);
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&set, s) != 1) continue;
    if (sigismember(&blocked, s) == 1 || IsIgnored(s)) sigdelset(&set, s);
  }
}

}  // namespace tarvo
