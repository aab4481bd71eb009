// Runs a program in a child process and captures what it does: the bytes it
// writes to standard output and standard error, and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

struct ProcessOptions {
  std::optional<std::string> standardInput;  // bytes fed to the child; none: /dev/null
  long fileSizeLimit = -1;                   // RLIMIT_FSIZE in bytes, -1 for none; SIGXFSZ ignored
  std::string workingDirectory;              // empty: the current one
};

struct ProcessResult {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;   // the exit status, or -1 when the child did not exit normally
  int termSignal = 0;    // the signal that ended the child, or 0
  bool started = false;  // false when the child could not be created or executed
};

// Runs program (looked up in PATH when it has no slash) with args.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The built tarvo executable, named by the environment variable TARVO_EXECUTABLE; empty when unset.
std::string TarvoExecutable();

// Runs the built tarvo with args.
ProcessResult RunTarvo(const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace tarvo::test
