// Runs a program with a pseudo-terminal as its controlling terminal and its
// standard input, as a shell with job control runs a foreground job, and
// watches the terminal from the other side: what it showed, the keys typed,
// its settings, what is left unread, and when the program stops and ends.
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
  // Standard input is a pipe that stays open and silent (as in sleep 20 | tarvo)
  // instead of the terminal.
  bool standardInputFromPipe = false;
  // The program starts as a background job (as after `tarvo ... &`): the
  // terminal's foreground stays with the stand-in shell until
  // BringToForeground.
  bool startInBackground = false;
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
  // Waits until the child is stopped; the stopping signal, or 0 after 20 s.
  int WaitForStop();
  bool Signal(int signalNumber) const;
  // Has the stand-in shell hand the terminal to the program and continue it,
  // as `fg` does.
  bool BringToForeground() const;
  // Puts settings on the terminal, as a shell does when its job stops.
  bool SetSettings(const termios& settings) const;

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
  // The status changes the stand-in shell reported; true once the child ended.
  bool Ended() const;
  int master_ = -1;
  int slave_ = -1;
  int outRead_ = -1;
  int errRead_ = -1;
  int reportRead_ = -1;  // the stand-in shell's reports: the child's pid, then each wait status
  int inWrite_ = -1;     // the silent pipe on the child's standard input
  pid_t shell_ = -1;     // the session leader standing in for the shell
  pid_t pid_ = -1;       // the program, in a process group of its own
  std::string reports_;
  std::vector<int> statuses_;
  size_t statusesSeen_ = 0;  // by WaitForStop
  termios initial_{};
  std::string terminalOutput_;
  std::string standardOutput_;
  std::string standardError_;
};

}  // namespace tarvo::test
