#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/support/run_executable.h"

namespace tarvo::test {
namespace {

constexpr int ServerStartMs = 10000;
constexpr auto ClipboardPatience = std::chrono::seconds(10);

constexpr auto StopPatience = std::chrono::seconds(3);

// Asks the process to end and reaps it. An X server can lose a SIGTERM that
// arrives while it resets between clients, so one that is still there after
// StopPatience is killed.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + StopPatience;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

// Runs argv with stdin from inputFd (or /dev/null), stdout and stderr on
// /dev/null, and the write end of reportFd as descriptor 3 when given.
pid_t StartChild(const char* const* argv, int inputFd, int reportFd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int devNull = open("/dev/null", O_RDWR);
  dup2(inputFd >= 0 ? inputFd : devNull, STDIN_FILENO);
  dup2(devNull, STDOUT_FILENO);
  dup2(devNull, STDERR_FILENO);
  if (reportFd == 3) {
    fcntl(reportFd, F_SETFD, 0);
  } else if (reportFd >= 0) {
    dup2(reportFd, 3);
  }
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
  StopClipboardOwner();
  Stop(server_);
}

void VirtualDisplay::StopClipboardOwner() { Stop(clipboardOwner_); }

bool VirtualDisplay::Start(std::string& why, const std::string& screen) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    why = "no pipe";
    return false;
  }
  // Xvfb picks a free display itself and writes its number to descriptor 3.
  // Without -noreset it resets whenever its last client leaves, and a client
  // that connects during the reset (the next clipboard owner) is dropped.
  const char* const argv[] = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen.c_str(),
                              nullptr};
  server_ = StartChild(argv, -1, report[1]);
  close(report[1]);
  std::string number;
  pollfd ready{report[0], POLLIN, 0};
  char chunk[32];
  while (poll(&ready, 1, ServerStartMs) > 0) {
    const ssize_t n = read(report[0], chunk, sizeof chunk);
    if (n <= 0) break;
    number.append(chunk, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(report[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (server_ <= 0 || number.empty()) {
    why = "Xvfb did not start (is the package xvfb installed?)";
    Stop(server_);
    return false;
  }
  name_ = ":" + number;
  return true;
}

bool VirtualDisplay::SetClipboard(const std::string& text) {
  StopClipboardOwner();
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  // In the foreground (-quiet), so that this object owns the process that
  // holds the selection.
  const char* const argv[] = {"xclip", "-selection", "clipboard", "-i", "-quiet", nullptr};
  signal(SIGPIPE, SIG_IGN);
  clipboardOwner_ = StartChild(argv, input[0], -1);
  close(input[0]);
  const bool written = write(input[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(input[1]);
  if (clipboardOwner_ <= 0 || !written) return false;
  const auto deadline = std::chrono::steady_clock::now() + ClipboardPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (RunProcess("xclip", {"-selection", "clipboard", "-o"}).standardOutput == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tarvo::test
