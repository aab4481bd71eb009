// Runs a program with a pseudo-terminal as its controlling terminal and its
// standard input, and watches the terminal from the other side: what it
// showed, the keys typed, its settings and what is left unread.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace tarvo::test {

struct TerminalOptions {
  std::vector<std::string> environment;  // "NAME=value" entries put over the inherited ones
  bool standardOutputToPipe = true;      // false: standard output is the terminal too
  unsigned short columns = 200;
  unsigned short rows = 60;
  std::vector<int> ignoredSignals;       // started ignoring these, as under nohup
};

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();  // ends a child still running and closes everything
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Opens the terminal (output post-processing off, so its bytes are the
  // program's) and starts program with args on it.
  bool Start(const std::string& program, const std::vector<std::string>& args, const TerminalOptions& options);
  // Types bytes on the keyboard.
  bool Type(const std::string& bytes) const;
  // Waits until the terminal's echo is off (the program waits for a key).
  bool WaitForRawMode();
  // Waits for the child to end, collecting its output; false after 20 s.
  bool WaitForExit();
  bool Signal(int signalNumber) const;

  termios InitialSettings() const { return initial_; }
  termios CurrentSettings() const;
  // Bytes typed that nobody has read (taken out of the terminal; a partial
  // line counts too).
  std::string UnreadInput() const;

  const std::string& TerminalOutput() const { return terminalOutput_; }
  const std::string& StandardOutput() const { return standardOutput_; }
  const std::string& StandardError() const { return standardError_; }
  int exitStatus = -1;  // -1 when the child did not exit normally
  int termSignal = 0;

 private:
  void Drain(int timeoutMs);
  int master_ = -1;
  int slave_ = -1;
  int outRead_ = -1;
  int errRead_ = -1;
  pid_t pid_ = -1;
  termios initial_{};
  std::string terminalOutput_;
  std::string standardOutput_;
  std::string standardError_;
};

}  // namespace tarvo::test
