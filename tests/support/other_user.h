// Runs a piece of a test as another user: in a child process that takes the
// given user, group and supplementary groups (the tests run as root), so the
// kernel's checks for that user decide what the piece may do.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace tarvo::test {

struct ChildEnd {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int termSignal = 0;   // the signal that ended it, or 0
};

// Runs piece in a child process and returns how the child ended; the
// piece's result is the exit status.
inline ChildEnd RunInChild(const std::function<int()>& piece) {
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{};  // a signal that dumps core leaves no file behind
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(piece());
  }
  ChildEnd end;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.termSignal = WTERMSIG(status);
  return end;
}

// Runs piece as user uid with group gid and the supplementary groups; 126
// when the identity cannot be taken (the caller is not root).
inline ChildEnd RunAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& piece) {
  return RunInChild([&] {
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
      return 126;
    }
    return piece();
  });
}

}  // namespace tarvo::test
