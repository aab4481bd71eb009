#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tarvo::test {
namespace {

constexpr auto PatienceLimit = std::chrono::seconds(20);

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The inherited environment with the given entries put over it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& o : overrides) replaced = replaced || o.substr(0, o.find('=')) == name;
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TerminalSession::~TerminalSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseFd(master_);
  CloseFd(slave_);
  CloseFd(outRead_);
  CloseFd(errRead_);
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

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);

  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own, with the terminal as its controlling terminal.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(options.standardOutputToPipe ? out[1] : slave_, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  outRead_ = out[0];
  errRead_ = err[0];
  return pid_ > 0;
}

void TerminalSession::Drain(int timeoutMs) {
  struct Source {
    int* fd;
    std::string* into;
  };
  Source sources[] = {{&master_, &terminalOutput_}, {&outRead_, &standardOutput_}, {&errRead_, &standardError_}};
  pollfd fds[3];
  for (int i = 0; i < 3; ++i) fds[i] = {*sources[i].fd, POLLIN, 0};
  if (poll(fds, 3, timeoutMs) <= 0) return;
  char chunk[65536];
  for (int i = 0; i < 3; ++i) {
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
  int status = 0;
  while (pid_ > 0) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    Drain(5);
  }
  // What is still in the terminal and the pipes.
  for (int quiet = 0; quiet < 3;) {
    const size_t before = terminalOutput_.size() + standardOutput_.size() + standardError_.size();
    Drain(20);
    quiet = (terminalOutput_.size() + standardOutput_.size() + standardError_.size() == before) ? quiet + 1 : 0;
  }
  if (WIFEXITED(status)) exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal = WTERMSIG(status);
  return true;
}

bool TerminalSession::Signal(int signalNumber) const { return pid_ > 0 && kill(pid_, signalNumber) == 0; }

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
