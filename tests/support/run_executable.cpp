/*
 * Runs a program in a forked child and turns its output and its end into a ProcessResult.
 * RunProcess builds the argument and environment arrays before the fork, so that ExecChild has no
 * strings left to build between fork and exec. The parent then closes its copies of the child's
 * pipe ends, PumpPipes moves bytes until the pipes are done, and WaitForChild reaps the child.
 * Those two share one deadline and the timedOut flag.
 */
#include "tests/support/run_executable.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tarvo::test {
namespace {

// ExecChild exits with this status when a step before the exec, or the exec itself, fails.
// RunProcess reads it as "not started", so a program that itself exits with 127 is reported that
// way too.
constexpr int ExecFailedStatus = 127;

// An end holding -1 is not open, so CloseFd may be called on it in any state.
struct Pipe {
  int read = -1;
  int write = -1;
};

// Close-on-exec leaves the program only the dup2 copies on descriptors 0 to 2. If it also
// inherited the write end of its own input, it would never see that input end.
bool OpenPipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read = fds[0];
  p.write = fds[1];
  return true;
}

// The -1 makes a second call harmless and tells the loop in PumpPipes that this stream is
// finished.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
// The child has a session of its own and so no controlling terminal: what a
// program shows on the terminal never reaches the terminal the tests run in.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, char* const* envp, const ProcessOptions& options, int in,
                            int out, int err) {
  setsid();
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(ExecFailedStatus);
  if (options.withoutPermissionOverride && geteuid() == 0) {
    // Dropped from the bounding set, the capabilities are not regained by exec.
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
      _exit(ExecFailedStatus);
    }
  }
  // A signal that is ignored stays ignored across exec, so the default action is put back here in
  // case the test process ignores it.
  signal(SIGXFSZ, SIG_DFL);
  if (options.fileSizeLimit >= 0) {
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
    limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(ExecFailedStatus);
  }
  if (options.stackLimit >= 0) {
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(options.stackLimit);
    limit.rlim_max = static_cast<rlim_t>(options.stackLimit);
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(ExecFailedStatus);
  }
  // RunProcess ignores SIGPIPE before the fork; without this line the program would inherit that.
  signal(SIGPIPE, SIG_DFL);
  // The search uses the PATH of this process, not one given in envp.
  execvpe(argv[0], argv.data(), envp);
  // Reached only when the exec failed. _exit skips the exit handlers and the stdio buffers copied
  // from the parent, which would otherwise run or be written twice.
  _exit(ExecFailedStatus);
}


using Clock = std::chrono::steady_clock;

// What is left of the time before the deadline, for poll: -1 for no deadline.
int MillisecondsLeft(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Sends the kill once, as timedOut blocks later calls. The callers carry on afterwards, to collect
// the remaining output and the status.
void KillAtDeadline(pid_t pid, const std::optional<Clock::time_point>& deadline, ProcessResult& result) {
  if (result.timedOut || !deadline || Clock::now() < *deadline) return;
  kill(pid, SIGKILL);
  result.timedOut = true;
}

// Feeds the input and drains both outputs until the child has closed them.
void PumpPipes(pid_t pid, const std::optional<Clock::time_point>& deadline, int& toChild, const std::string& input,
               int& fromOut, int& fromErr, ProcessResult& result) {
  size_t fed = 0;
  if (input.empty()) CloseFd(toChild);
  char chunk[65536];
  while (fromOut >= 0 || fromErr >= 0 || toChild >= 0) {
    KillAtDeadline(pid, deadline, result);
    pollfd fds[3];
    int count = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (fromOut >= 0) { fds[count] = {fromOut, POLLIN, 0}; outIndex = count++; }
    if (fromErr >= 0) { fds[count] = {fromErr, POLLIN, 0}; errIndex = count++; }
    if (toChild >= 0) { fds[count] = {toChild, POLLOUT, 0}; inIndex = count++; }
    // After the kill poll waits without a limit; with the passed deadline it would return at once
    // and the loop would spin.
    const int wait = result.timedOut ? -1 : MillisecondsLeft(deadline);
    const int ready = poll(fds, static_cast<nfds_t>(count), wait);
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int index, int& fd, std::string& into) {
      // Any event counts, not just POLLIN: a hang-up leads to a read of 0 bytes, which closes the
      // descriptor.
      if (index < 0 || fds[index].revents == 0) return;
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) {
        into.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(fd);
      }
    };
    drain(outIndex, fromOut, result.standardOutput);
    drain(errIndex, fromErr, result.standardError);
    if (inIndex >= 0 && fds[inIndex].revents != 0) {
      const ssize_t n = write(toChild, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      // A child that has closed its input makes the write fail with EPIPE; only the input is given
      // up then, and the outputs are still drained.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == input.size()) CloseFd(toChild);
    }
  }
}

// Waits for the child to end, killing it at the deadline.
int WaitForChild(pid_t pid, const std::optional<Clock::time_point>& deadline, ProcessResult& result) {
  int status = 0;
  for (;;) {
    // Blocks when there is no deadline or the child is already killed; otherwise it looks every 5
    // ms so that the deadline is noticed.
    const pid_t done = waitpid(pid, &status, result.timedOut || !deadline ? 0 : WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return status;
    KillAtDeadline(pid, deadline, result);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result;
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into words, which must not change from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith(options.environment);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Pipe in, out, err;
  const int devNull = options.standardInput ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!OpenPipe(out) || !OpenPipe(err) || (options.standardInput && !OpenPipe(in))) return result;
  const int childIn = options.standardInput ? in.read : devNull;
  if (options.standardOutputClosed) CloseFd(out.read);

  // The parent must outlive a child that stops reading its input.
  signal(SIGPIPE, SIG_IGN);
  std::optional<Clock::time_point> deadline;
  if (options.timeoutSeconds > 0) deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(argv, envp.data(), options, childIn, out.write, err.write);
  // As long as the parent holds a write end, its reads never reach end of file and PumpPipes would
  // not finish.
  CloseFd(out.write);
  CloseFd(err.write);
  CloseFd(in.read);
  if (devNull >= 0) close(devNull);
  if (pid < 0) {
    CloseFd(out.read);
    CloseFd(err.read);
    CloseFd(in.write);
    return result;
  }

  PumpPipes(pid, deadline, in.write, options.standardInput.value_or(std::string()), out.read, err.read, result);
  const int status = WaitForChild(pid, deadline, result);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == ExecFailedStatus);
  return result;
}

// Names are compared whole, up to the '=': LANG=C replaces an inherited LANG=ja_JP.UTF-8 but
// leaves LANGUAGE=ja in place.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = nameOf(*entry);
    bool replaced = false;
    for (const std::string& own : overrides) replaced = replaced || nameOf(own) == name;
    if (!replaced) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

std::string TarvoExecutable() {
  const char* path = std::getenv("TARVO_EXECUTABLE");
  return path != nullptr ? std::string(path) : std::string();
}

ProcessResult RunTarvo(const std::vector<std::string>& args, const ProcessOptions& options) {
  const std::string program = TarvoExecutable();
  if (program.empty()) return ProcessResult{};
  return RunProcess(program, args, options);
}

}  // namespace tarvo::test
