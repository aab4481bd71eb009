/*
 * Shows a file in an xterm that runs as a child process for as long as the TerminalWindow lives,
 * and captures the display's screen by running import.
 */
#include "tests/support/terminal_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "tests/support/run_executable.h"

namespace tarvo::test {

// Without a child pid_ is -1, and kill with -1 would signal every process the test is allowed to
// signal.
TerminalWindow::~TerminalWindow() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool TerminalWindow::Start(const std::string& display, const std::string& file, TerminalColours colours, int columns,
                           int rows) {
  // 80 columns and 24 rows give "80x24+0+0".
  const std::string geometry = std::to_string(columns) + "x" + std::to_string(rows) + "+0+0";
  // A UTF-8 locale, so that xterm reads the file's bytes as UTF-8; -hold
  // keeps the window after cat has ended.
  const std::vector<std::string> args = {"xterm",   "-fa", "DejaVu Sans Mono", "-fs",      "12",
                                         "-fg",     colours.foreground,   "-bg",  colours.background,
                                         "-geometry", geometry, "-hold", "-e", "cat", file};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // True says only that the fork worked. xterm may still fail to start, and its window need not be
  // on the screen yet.
  return true;
}

bool CaptureScreen(const std::string& display, const std::string& pngPath) {
  return RunProcess("import", {"-display", display, "-window", "root", "png:" + pngPath}).exitStatus == 0;
}

}  // namespace tarvo::test
