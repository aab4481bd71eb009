// Makes the calling process see a system call fail with a chosen error, as a
// file system or kernel that lacks it would answer, through a seccomp filter.
// For a child process of a test: it cannot be undone.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace tarvo::test {

// A call refused only where its argument number `index` carries one of the
// bits in its low word; index -1 refuses every call.
struct WhenArgumentHas {
  int index = -1;
  unsigned bits = 0;
};

// Installs a filter that answers the call with action (a SECCOMP_RET_
// value); false where it cannot be set up (another architecture, no seccomp).
inline bool FilterSystemCall(long number, unsigned action, WhenArgumentHas when) {
#if defined(__x86_64__)
  constexpr unsigned Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned Architecture = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  const bool byArgument = when.index >= 0;
  // Both machines are little-endian: an argument's low word comes first.
  const unsigned argument =
      static_cast<unsigned>(offsetof(seccomp_data, args) + static_cast<size_t>(byArgument ? when.index : 0) * 8);
  const __u8 skipToAllow = byArgument ? 3 : 1;
  sock_filter filter[9] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, skipToAllow),
  };
  unsigned short length = 5;
  if (byArgument) {
    filter[length++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument);
    filter[length++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, when.bits, 0, 1);
  }
  filter[length++] = BPF_STMT(BPF_RET | BPF_K, action);
  filter[length++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  sock_fprog program{};
  program.len = length;
  program.filter = filter;
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}

inline bool RefuseSystemCall(long number, int error, WhenArgumentHas when = {}) {
  return FilterSystemCall(number, SECCOMP_RET_ERRNO | static_cast<unsigned>(error), when);
}

// The process is killed (SIGSYS, which nothing can hold) as it makes the call,
// as a SIGKILL would end it there.
inline bool KillAtSystemCall(long number) { return FilterSystemCall(number, SECCOMP_RET_KILL_PROCESS, {}); }

// As on a file system without unnamed files (O_TMPFILE fails with EOPNOTSUPP,
// as on FAT or an old NFS). The flags are the third argument of openat.
inline bool RefuseUnnamedFiles() {
  return RefuseSystemCall(__NR_openat, EOPNOTSUPP, {2, static_cast<unsigned>(O_TMPFILE & ~O_DIRECTORY)});
}

}  // namespace tarvo::test
