// The key wait after drawing on the screen, on a real terminal (a pseudo-terminal).
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/run_executable.h"

namespace tarvo {
namespace {

// Runs tarvo with the pseudo-terminal's other end as its terminal.
pid_t StartOnTerminal(const std::string& program, const char* slaveName) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  const int slave = open(slaveName, O_RDWR);
  if (slave < 0) _exit(127);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  execl(program.c_str(), program.c_str(), "/ITabc", "/OC", static_cast<char*>(nullptr));
  _exit(127);
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string ReadAvailable(int fd) {
  std::string out;
  char chunk[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

TEST(KeyWait, OnATerminalOneKeyWithoutEchoThenTheTerminalIsRestored) {
  const std::string program = test::TarvoExecutable();
  ASSERT_FALSE(program.empty()) << "TARVO_EXECUTABLE must name the built tarvo";
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(master, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);

  const pid_t pid = StartOnTerminal(program, ptsname(master));
  ASSERT_GT(pid, 0);
  termios during{};
  const bool raw = WaitUntil([&] { return tcgetattr(master, &during) == 0 && (during.c_lflag & ECHO) == 0; });
  EXPECT_TRUE(raw) << "the terminal never left echo mode";
  EXPECT_EQ(during.c_lflag & ICANON, 0u);

  // Ctrl-C is the key here, not an interrupt.
  ASSERT_EQ(write(master, "\x03", 1), 1);
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) kill(pid, SIGKILL);
  ASSERT_TRUE(ended) << "tarvo kept waiting after the key";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAvailable(master), "") << "the key was echoed or something was printed";

  termios after{};
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  close(master);
}

}  // namespace
}  // namespace tarvo
