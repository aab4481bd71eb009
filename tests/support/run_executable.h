// Runs a program in a child process and captures what it does: the bytes it
// writes to standard output and standard error, and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

struct ProcessOptions {
  std::optional<std::string> standardInput;  // bytes fed to the child; none: /dev/null
  // RLIMIT_FSIZE in bytes, -1 for none; SIGXFSZ keeps its default action, as
  // under the shell's ulimit -f.
  long fileSizeLimit = -1;
  // RLIMIT_STACK in bytes, set before the program is executed; -1 for none.
  long stackLimit = -1;
  std::string workingDirectory;  // empty: the current one
  // Seconds the child may run before it is killed (and the run reported as
  // timed out); 0 for no limit.
  int timeoutSeconds = 0;
  // The child's standard output is a pipe whose reading end is closed, with
  // SIGPIPE at its default action, as in a pipeline whose reader has gone.
  bool standardOutputClosed = false;
  // When run by root: the child has no capability to override permission
  // bits, so that read-only files and directories are read-only for it too.
  bool withoutPermissionOverride = false;
  // NAME=VALUE entries set in the child's environment, over the test's own.
  std::vector<std::string> environment;
};

struct ProcessResult {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;    // the exit status, or -1 when the child did not exit normally
  int termSignal = 0;     // the signal that ended the child, or 0
  bool started = false;   // false when the child could not be created or executed
  bool timedOut = false;  // killed after timeoutSeconds
};

// Runs program (looked up in PATH when it has no slash) with args.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The inherited environment with the NAME=VALUE entries put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// The built tarvo executable, named by the environment variable TARVO_EXECUTABLE; empty when unset.
std::string TarvoExecutable();

// Runs the built tarvo with args.
ProcessResult RunTarvo(const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace tarvo::test
