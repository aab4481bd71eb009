#include "platform/linux/process_signals.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo {
namespace {

bool Blockable(int s) { return s != SIGKILL && s != SIGSTOP; }

// The signals the C library keeps for itself lie below SIGRTMIN; no
// program can give them a disposition.
bool OwnedByTheProgram(int s) { return s < 32 || (s >= SIGRTMIN && s <= SIGRTMAX); }

// Whether the signal at its default action ends a process: a child raises it.
bool DefaultActionEnds(int s) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(s, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(s);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A stopping signal stops the child: it is continued and then ends normally.
  return WIFSIGNALED(status) && WTERMSIG(status) == s;
}

std::string Name(int s) { return std::string(strsignal(s)) + " (" + std::to_string(s) + ")"; }

// The set is rebuilt from what each signal does to a process.
TEST(EndingSignals, AreExactlyTheBlockableSignalsWhoseDefaultActionEndsAProcess) {
  sigset_t ending;
  EndingSignals(ending);
  for (int s = 1; s < NSIG; ++s) {
    if (!OwnedByTheProgram(s) || s == SIGSTOP || s == SIGTSTP || s == SIGTTIN || s == SIGTTOU) {
      EXPECT_NE(sigismember(&ending, s), 1) << Name(s);
      continue;
    }
    const bool expected = Blockable(s) && DefaultActionEnds(s);
    EXPECT_EQ(sigismember(&ending, s) == 1, expected) << Name(s);
  }
}

// Puts back the dispositions of the signals a test changes, and the mask.
class SavedDispositions {
 public:
  SavedDispositions() {
    sigprocmask(SIG_BLOCK, nullptr, &mask_);
    for (const int s : Changed) sigaction(s, nullptr, &actions_[s]);
  }
  ~SavedDispositions() {
    for (const int s : Changed) sigaction(s, &actions_[s], nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  static constexpr int Changed[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ};

 private:
  sigset_t mask_;
  struct sigaction actions_[NSIG];
};

TEST(EndingSignalsToHold, LeaveOutTheIgnoredAndTheAlreadyBlocked) {
  const SavedDispositions saved;
  signal(SIGUSR1, SIG_IGN);
  signal(SIGALRM, SIG_DFL);
  signal(SIGUSR2, SIG_DFL);
  IgnoreWriteFailureSignals();
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);

  sigset_t held;
  EndingSignalsToHold(held);
  const struct {
    int signalNumber;
    bool held;
  } cases[] = {
      {SIGUSR1, false},  // ignored, as under nohup
      {SIGUSR2, false},  // blocked already: whoever blocked it releases it
      {SIGPIPE, false},  // the program's own: a write fails instead
      {SIGXFSZ, false},
      {SIGALRM, true},
      {SIGRTMIN, true},
      {SIGRTMAX, true},
      {SIGCHLD, false},  // ignored by default
      {SIGKILL, false},
  };
  for (const auto& c : cases) EXPECT_EQ(sigismember(&held, c.signalNumber) == 1, c.held) << Name(c.signalNumber);
}

}  // namespace
}  // namespace tarvo
