#include "tests/support/pseudo_terminal.h"

#include "tests/support/run_executable.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tarvo::test {
namespace {

constexpr auto PatienceLimit = std::chrono::seconds(20);

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct ChildFds {
  int terminal;
  int input;   // the silent pipe, or -1 for the terminal
  int output;  // -1 for the terminal
  int error;
};

// Runs in the job's process after fork: only async-signal-safe calls. The
// job takes the terminal's foreground as a shell hands it over.
[[noreturn]] void RunJob(const ChildFds& fds, const TerminalOptions& options, char* const* argv, char* const* envp) {
  setpgid(0, 0);
  if (!options.startInBackground) {
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(fds.terminal, getpid());
    signal(SIGTTOU, SIG_DFL);
  }
  dup2(fds.input >= 0 ? fds.input : fds.terminal, STDIN_FILENO);
  dup2(fds.output >= 0 ? fds.output : fds.terminal, STDOUT_FILENO);
  dup2(fds.error, STDERR_FILENO);
  // A signal that dumps core leaves no file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
  // The shell blocked its `fg` signal around the fork.
  sigset_t shells;
  sigemptyset(&shells);
  sigaddset(&shells, SIGUSR1);
  sigprocmask(SIG_UNBLOCK, &shells, nullptr);
  execve(argv[0], argv, envp);
  _exit(127);
}

// What the stand-in shell's `fg` (SIGUSR1) works on, set before the job starts.
pid_t ShellJob = -1;
int ShellTerminal = -1;

void BringJobToForeground(int) {
  const int savedErrno = errno;
  tcsetpgrp(ShellTerminal, ShellJob);
  kill(-ShellJob, SIGCONT);
  errno = savedErrno;
}

// The stand-in shell, a session leader whose job runs in another process
// group of the same session (so the job's stops are not discarded): it
// reports the job's pid, then each change of its status, until it ends.
[[noreturn]] void RunShell(pid_t job, int report) {
  if (write(report, &job, sizeof job) != sizeof job) _exit(1);
  for (;;) {
    int status = 0;
    const pid_t changed = waitpid(job, &status, WUNTRACED | WCONTINUED);
    if (changed < 0 && errno == EINTR) continue;
    if (changed < 0) break;
    if (write(report, &status, sizeof status) != sizeof status) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
  }
  _exit(0);
}

}  // namespace

TerminalSession::~TerminalSession() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  if (shell_ > 0) {
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  CloseFd(master_);
  CloseFd(slave_);
  CloseFd(outRead_);
  CloseFd(errRead_);
  CloseFd(reportRead_);
  CloseFd(inWrite_);
}

bool TerminalSession::Start(const std::string& program, const std::vector<std::string>& args,
                            const TerminalOptions& options) {
  winsize size{};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) return false;
  settings.c_oflag &= static_cast<tcflag_t>(~OPOST);
  if (tcsetattr(slave_, TCSANOW, &settings) != 0 || tcgetattr(slave_, &initial_) != 0) return false;

  int out[2], err[2], report[2], in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0 ||
      (options.standardInputFromPipe && pipe2(in, O_CLOEXEC) != 0)) {
    return false;  // a test setup failure; the descriptors go with the test process
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = EnvironmentWith(options.environment);
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);

  shell_ = fork();
  if (shell_ == 0) {
    // A session of its own, with the terminal as its controlling terminal.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // The job's group is made on both sides of the fork, so that `fg` never
    // meets a group not made yet.
    ShellTerminal = slave_;
    sigset_t foreground;
    sigemptyset(&foreground);
    sigaddset(&foreground, SIGUSR1);
    sigprocmask(SIG_BLOCK, &foreground, nullptr);
    signal(SIGUSR1, BringJobToForeground);
    const pid_t job = fork();
    if (job == 0) {
      const ChildFds fds{slave_, in[0], options.standardOutputToPipe ? out[1] : -1, err[1]};
      RunJob(fds, options, argv.data(), envp.data());
    }
    setpgid(job, job);
    ShellJob = job;
    sigprocmask(SIG_UNBLOCK, &foreground, nullptr);
    close(out[1]);
    close(err[1]);
    RunShell(job, report[1]);
  }
  close(out[1]);
  close(err[1]);
  close(report[1]);
  if (in[0] >= 0) close(in[0]);
  outRead_ = out[0];
  errRead_ = err[0];
  reportRead_ = report[0];
  inWrite_ = in[1];
  if (shell_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + PatienceLimit;
  while (pid_ <= 0 && reportRead_ >= 0 && std::chrono::steady_clock::now() < deadline) Drain(5);
  return pid_ > 0;
}

void TerminalSession::Drain(int timeoutMs) {
  struct Source {
    int* fd;
    std::string* into;
  };
  Source sources[] = {{&master_, &terminalOutput_},
                      {&outRead_, &standardOutput_},
                      {&errRead_, &standardError_},
                      {&reportRead_, &reports_}};
  constexpr int SourceCount = 4;
  pollfd fds[SourceCount];
  for (int i = 0; i < SourceCount; ++i) fds[i] = {*sources[i].fd, POLLIN, 0};
  if (poll(fds, SourceCount, timeoutMs) > 0) {
    char chunk[65536];
    for (int i = 0; i < SourceCount; ++i) {
      if (fds[i].revents == 0 || *sources[i].fd < 0) continue;
      const ssize_t n = read(*sources[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sources[i].into->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // The terminal stays open for its settings and its unread input.
        if (sources[i].fd != &master_) CloseFd(*sources[i].fd);
      }
    }
  }
  // The shell's reports: the job's pid first, then its statuses.
  size_t at = 0;
  if (pid_ <= 0 && reports_.size() >= sizeof(pid_t)) {
    std::memcpy(&pid_, reports_.data(), sizeof(pid_t));
    at = sizeof(pid_t);
  }
  if (pid_ > 0) {
    for (; reports_.size() - at >= sizeof(int); at += sizeof(int)) {
      int status = 0;
      std::memcpy(&status, reports_.data() + at, sizeof status);
      statuses_.push_back(status);
    }
  }
  reports_.erase(0, at);
}

bool TerminalSession::Ended() const {
  for (const int status : statuses_) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) return true;
  }
  return false;
}

bool TerminalSession::Type(const std::string& bytes) const {
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool TerminalSession::WaitForRawMode() {
  const auto deadline = std::chrono::steady_clock::now() + PatienceLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    Drain(2);
    if ((CurrentSettings().c_lflag & ECHO) == 0) return true;
  }
  return false;
}

bool TerminalSession::WaitForExit() {
  const auto deadline = std::chrono::steady_clock::now() + PatienceLimit;
  while (!Ended()) {
    if (std::chrono::steady_clock::now() > deadline || reportRead_ < 0) return false;
    Drain(5);
  }
  pid_ = -1;
  waitpid(shell_, nullptr, 0);
  shell_ = -1;
  // What is still in the terminal and the pipes.
  for (int quiet = 0; quiet < 3;) {
    const size_t before = terminalOutput_.size() + standardOutput_.size() + standardError_.size();
    Drain(20);
    quiet = (terminalOutput_.size() + standardOutput_.size() + standardError_.size() == before) ? quiet + 1 : 0;
  }
  const int status = statuses_.back();
  if (WIFEXITED(status)) exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal = WTERMSIG(status);
  return true;
}

int TerminalSession::WaitForStop() {
  const auto deadline = std::chrono::steady_clock::now() + PatienceLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (; statusesSeen_ < statuses_.size(); ++statusesSeen_) {
      const int status = statuses_[statusesSeen_];
      if (WIFSTOPPED(status)) {
        ++statusesSeen_;
        return WSTOPSIG(status);
      }
      if (WIFEXITED(status) || WIFSIGNALED(status)) return 0;
    }
    Drain(5);
  }
  return 0;
}

bool TerminalSession::Signal(int signalNumber) const { return pid_ > 0 && kill(pid_, signalNumber) == 0; }

bool TerminalSession::BringToForeground() const { return shell_ > 0 && kill(shell_, SIGUSR1) == 0; }

bool TerminalSession::SetSettings(const termios& settings) const {
  return tcsetattr(slave_, TCSANOW, &settings) == 0;
}

termios TerminalSession::CurrentSettings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

std::string TerminalSession::UnreadInput() const {
  // In canonical mode a line without its end cannot be read; raw mode hands
  // out whatever is there.
  const termios saved = CurrentSettings();
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char chunk[256];
  for (ssize_t n; (n = read(slave_, chunk, sizeof chunk)) > 0;) unread.append(chunk, static_cast<size_t>(n));
  tcsetattr(slave_, TCSANOW, &saved);
  return unread;
}

}  // namespace tarvo::test
