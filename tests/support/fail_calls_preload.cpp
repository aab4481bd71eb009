// A library preloaded into the real program (LD_PRELOAD) that makes one call
// of its output path fail, or kills the run at that call. Built only for the
// tests, never linked into the program.
//
// The calls counted are those of the C library that an output file makes:
// opens, the unnamed and memory files, reads and writes, duplicates, links,
// renames, removals, owner, mode, attributes, locks, room claims, cuts, seeks
// and the closes. Counting starts at the first call whose path starts with
// TARVO_FAIL_PATH (the folder of the target); from then on a call counts when
// it names a path, or a descriptor made since counting started (standard
// output and error, written by the messages, never count).
//
//   TARVO_FAIL_PATH   where counting starts (required for anything to count)
//   TARVO_FAIL_LOG    a file that gets one line per counted call:
//                     "N name fd=F dev:ino=D:I path=P"
//   TARVO_FAIL_CALL   count only calls of this name ("close", "flock", ...)
//   TARVO_FAIL_AT     the counted call that fails (1 the first); none: no failure
//   TARVO_FAIL_TIMES  how many counted calls from TARVO_FAIL_AT fail (1; 0 every one)
//   TARVO_FAIL_ERRNO  the error number they fail with; "kill": SIGKILL instead
//                     of the call; "signal:N": signal N raised, then the call made
//   TARVO_FAIL_ALWAYS "name=errno,name=errno": every call of those names on the
//                     output path fails with that error (a file system without
//                     them), counted or not
//   TARVO_FAIL_UNNAMED=1  an open with O_TMPFILE always fails with EOPNOTSUPP,
//                     as on a file system without unnamed files
//   TARVO_FAIL_PID    what getpid answers
//
// A failed close still closes the descriptor, as the kernel's close does
// even when it reports an error; every other failed call does nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MaxDescriptors = 4096;

// A call that always fails on the output path.
struct AlwaysFailing {
  char szName[32];
  int nErrno;
};
constexpr int MaxAlwaysFailing = 8;

struct Settings {
  AlwaysFailing aAlways[MaxAlwaysFailing] = {};
  int nAlways = 0;
  int nSignal = 0;
  const char* pszPath = nullptr;
  const char* pszCall = nullptr;
  long nFailAt = 0;
  long nTimes = 1;
  int nErrno = 0;
  bool bKill = false;
  bool bNoUnnamed = false;
  long nPid = 0;
  int nLog = -1;
};

struct Counter {
  bool bStarted = false;
  long nCounted = 0;
  bool aTracked[MaxDescriptors] = {};
};

// The library's state in the one process it is loaded into (the program runs
// its output path on one thread): the settings, read once from the
// environment, and the count.
Settings g_settings;
Counter g_counter;
bool g_ready = false;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using FstatFn = int (*)(int, struct stat*);

void ReadAlwaysFailing(const char* rules) {
  for (const char* at = rules; at != nullptr && *at != 0 && g_settings.nAlways < MaxAlwaysFailing;) {
    const char* equals = std::strchr(at, '=');
    if (equals == nullptr || equals - at >= static_cast<long>(sizeof(AlwaysFailing::szName))) return;
    AlwaysFailing& rule = g_settings.aAlways[g_settings.nAlways++];
    std::memcpy(rule.szName, at, static_cast<size_t>(equals - at));
    char* end = nullptr;
    rule.nErrno = static_cast<int>(std::strtol(equals + 1, &end, 10));
    at = *end == ',' ? end + 1 : end;
  }
}

// The error a call of this name always fails with, 0 for none.
int AlwaysFailsWith(const char* name) {
  for (int i = 0; i < g_settings.nAlways; ++i) {
    if (std::strcmp(g_settings.aAlways[i].szName, name) == 0) return g_settings.aAlways[i].nErrno;
  }
  return 0;
}

void Prepare() {
  if (g_ready) return;
  g_ready = true;
  g_settings.pszPath = std::getenv("TARVO_FAIL_PATH");
  g_settings.pszCall = std::getenv("TARVO_FAIL_CALL");
  if (const char* at = std::getenv("TARVO_FAIL_AT")) g_settings.nFailAt = std::strtol(at, nullptr, 10);
  if (const char* times = std::getenv("TARVO_FAIL_TIMES")) g_settings.nTimes = std::strtol(times, nullptr, 10);
  if (const char* error = std::getenv("TARVO_FAIL_ERRNO")) {
    g_settings.bKill = std::strcmp(error, "kill") == 0;
    if (std::strncmp(error, "signal:", 7) == 0) {
      g_settings.nSignal = static_cast<int>(std::strtol(error + 7, nullptr, 10));
    }
    g_settings.nErrno = static_cast<int>(std::strtol(error, nullptr, 10));
  }
  ReadAlwaysFailing(std::getenv("TARVO_FAIL_ALWAYS"));
  const char* unnamed = std::getenv("TARVO_FAIL_UNNAMED");
  g_settings.bNoUnnamed = unnamed != nullptr && std::strcmp(unnamed, "1") == 0;
  if (const char* pid = std::getenv("TARVO_FAIL_PID")) g_settings.nPid = std::strtol(pid, nullptr, 10);
  if (const char* log = std::getenv("TARVO_FAIL_LOG")) {
    const int fd = Next<OpenFn>("open")(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Far above the descriptors the program opens, so that its numbers stay.
    g_settings.nLog = fd >= 0 ? Next<int (*)(int, int, ...)>("fcntl")(fd, F_DUPFD_CLOEXEC, 900) : -1;
    if (fd >= 0) Next<CloseFn>("close")(fd);
  }
}

bool Tracked(int fd) { return fd >= 0 && fd < MaxDescriptors && g_counter.aTracked[fd]; }

void Track(int fd) {
  if (g_counter.bStarted && fd >= 0 && fd < MaxDescriptors && fd != g_settings.nLog) g_counter.aTracked[fd] = true;
}

void Untrack(int fd) {
  if (fd >= 0 && fd < MaxDescriptors) g_counter.aTracked[fd] = false;
}

bool PathStartsCounting(const char* path) {
  return path != nullptr && g_settings.pszPath != nullptr &&
         std::strncmp(path, g_settings.pszPath, std::strlen(g_settings.pszPath)) == 0;
}

void Log(long number, const char* name, int fd, const char* path) {
  if (g_settings.nLog < 0) return;
  struct stat info {};
  const bool known = fd >= 0 && Next<FstatFn>("fstat")(fd, &info) == 0;
  char line[4200];
  const int length = std::snprintf(line, sizeof line, "%ld %s fd=%d dev:ino=%llu:%llu path=%s\n", number, name, fd,
                                   known ? static_cast<unsigned long long>(info.st_dev) : 0ULL,
                                   known ? static_cast<unsigned long long>(info.st_ino) : 0ULL,
                                   path != nullptr ? path : "");
  if (length > 0) {
    const size_t bytes = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
    Next<WriteFn>("write")(g_settings.nLog, line, bytes);
  }
}

// What a call is to do: go on (0), or fail (-1, errno set). A kill never returns.
int Decide(const char* name, int fd, const char* path) {
  Prepare();
  if (!g_counter.bStarted && PathStartsCounting(path)) g_counter.bStarted = true;
  if (!g_counter.bStarted || (fd >= 0 && fd == g_settings.nLog)) return 0;
  if (path == nullptr && !Tracked(fd)) return 0;
  if (const int error = AlwaysFailsWith(name)) {
    errno = error;
    return -1;
  }
  if (g_settings.pszCall != nullptr && std::strcmp(g_settings.pszCall, name) != 0) return 0;
  const long number = ++g_counter.nCounted;
  Log(number, name, fd, path);
  const long at = g_settings.nFailAt;
  const bool failing = at > 0 && number >= at && (g_settings.nTimes == 0 || number < at + g_settings.nTimes);
  if (!failing) return 0;
  if (g_settings.nSignal > 0) {
    raise(g_settings.nSignal);
    return 0;
  }
  if (g_settings.bKill) kill(Next<pid_t (*)()>("getpid")(), SIGKILL);
  errno = g_settings.nErrno;
  return -1;
}

// For a call at a path relative to the descriptor dirfd; an empty path
// (AT_EMPTY_PATH) is a call on the descriptor itself.
int DecideAt(const char* name, int dirfd, const char* path) {
  return Decide(name, dirfd, path != nullptr && *path == 0 ? nullptr : path);
}

int Opened(int fd) {
  Track(fd);
  return fd;
}

bool RefusedUnnamed(int flags) {
  if (!g_settings.bNoUnnamed || (flags & O_TMPFILE) != O_TMPFILE) return false;
  errno = EOPNOTSUPP;
  return true;
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                                     : 0;
}

int OpenPath(const char* name, const char* path, int flags, mode_t mode) {
  if (Decide(name, -1, path) != 0 || RefusedUnnamed(flags)) return -1;
  return Opened(Next<OpenFn>(name)(path, flags, mode));
}

int OpenAtPath(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  if (DecideAt(name, dirfd, path) != 0 || RefusedUnnamed(flags)) return -1;
  return Opened(Next<OpenAtFn>(name)(dirfd, path, flags, mode));
}

// fcntl and fcntl64 alike: the descriptor a duplicating command makes is counted too.
int CountedFcntl(const char* name, int fd, int command, void* argument) {
  if (Decide(name, fd, nullptr) != 0) return -1;
  const int result = Next<int (*)(int, int, void*)>(name)(fd, command, argument);
  if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) Track(result);
  return result;
}

}  // namespace

// The C library's own names, with the parameters named as here rather than as
// in its headers.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenPath("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenPath("open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAtPath("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAtPath("openat64", dirfd, path, flags, mode);
}

int memfd_create(const char* name, unsigned int flags) {
  Prepare();
  // A memory file counts once counting has started (as a call with a name).
  if (g_counter.bStarted && Decide("memfd_create", -1, name) != 0) return -1;
  return Opened(Next<int (*)(const char*, unsigned int)>("memfd_create")(name, flags));
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (Decide("write", fd, nullptr) != 0) return -1;
  return Next<WriteFn>("write")(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
  if (Decide("pwrite", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, bytes, count, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t at) {
  if (Decide("pwrite64", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, bytes, count, at);
}

ssize_t read(int fd, void* bytes, size_t count) {
  if (Decide("read", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, bytes, count);
}

ssize_t pread(int fd, void* bytes, size_t count, off_t at) {
  if (Decide("pread", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, bytes, count, at);
}

ssize_t pread64(int fd, void* bytes, size_t count, off_t at) {
  if (Decide("pread64", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64")(fd, bytes, count, at);
}

int close(int fd) {
  const int decided = Decide("close", fd, nullptr);
  const int error = errno;
  Untrack(fd);
  const int closed = Next<CloseFn>("close")(fd);
  if (decided == 0) return closed;
  errno = error;
  return -1;
}

int dup(int fd) {
  if (Decide("dup", fd, nullptr) != 0) return -1;
  return Opened(Next<int (*)(int)>("dup")(fd));
}

int dup2(int fd, int to) {
  if (Decide("dup2", fd, nullptr) != 0) return -1;
  return Opened(Next<int (*)(int, int)>("dup2")(fd, to));
}

int dup3(int fd, int to, int flags) {
  if (Decide("dup3", fd, nullptr) != 0) return -1;
  return Opened(Next<int (*)(int, int, int)>("dup3")(fd, to, flags));
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return CountedFcntl("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return CountedFcntl("fcntl64", fd, command, argument);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (Decide("ioctl", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
}

int link(const char* from, const char* to) {
  if (Decide("link", -1, to) != 0) return -1;
  return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  // Linked from a descriptor (AT_EMPTY_PATH) or from a name.
  if (DecideAt("linkat", fromDir, from) != 0) return -1;
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int rename(const char* from, const char* to) {
  if (Decide("rename", -1, from) != 0) return -1;
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (DecideAt("renameat", fromDir, from) != 0) return -1;
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (DecideAt("renameat2", fromDir, from) != 0) return -1;
  return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromDir, from, toDir, to,
                                                                                       flags);
}

int unlink(const char* path) {
  if (Decide("unlink", -1, path) != 0) return -1;
  return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (DecideAt("unlinkat", dirfd, path) != 0) return -1;
  return Next<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (Decide("fchown", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int fchownat(int dirfd, const char* path, uid_t owner, gid_t group, int flags) {
  if (DecideAt("fchownat", dirfd, path) != 0) return -1;
  return Next<int (*)(int, const char*, uid_t, gid_t, int)>("fchownat")(dirfd, path, owner, group, flags);
}

int fchmod(int fd, mode_t mode) {
  if (Decide("fchmod", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  if (DecideAt("fchmodat", dirfd, path) != 0) return -1;
  return Next<int (*)(int, const char*, mode_t, int)>("fchmodat")(dirfd, path, mode, flags);
}

ssize_t flistxattr(int fd, char* list, size_t size) {
  if (Decide("flistxattr", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, char*, size_t)>("flistxattr")(fd, list, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  if (Decide("fgetxattr", fd, nullptr) != 0) return -1;
  return Next<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr")(fd, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (Decide("fsetxattr", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
  if (Decide("fremovexattr", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, const char*)>("fremovexattr")(fd, name);
}

int flock(int fd, int operation) {
  if (Decide("flock", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, int)>("flock")(fd, operation);
}

int fallocate(int fd, int mode, off_t at, off_t length) {
  if (Decide("fallocate", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, at, length);
}

int fallocate64(int fd, int mode, off_t at, off_t length) {
  if (Decide("fallocate64", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, int, off_t, off_t)>("fallocate64")(fd, mode, at, length);
}

int posix_fallocate(int fd, off_t at, off_t length) {
  // Returns the error number instead of setting errno.
  if (Decide("posix_fallocate", fd, nullptr) != 0) return errno;
  return Next<int (*)(int, off_t, off_t)>("posix_fallocate")(fd, at, length);
}

int ftruncate(int fd, off_t length) {
  if (Decide("ftruncate", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length) {
  if (Decide("ftruncate64", fd, nullptr) != 0) return -1;
  return Next<int (*)(int, off_t)>("ftruncate64")(fd, length);
}

off_t lseek(int fd, off_t at, int whence) {
  if (Decide("lseek", fd, nullptr) != 0) return -1;
  return Next<off_t (*)(int, off_t, int)>("lseek")(fd, at, whence);
}

off_t lseek64(int fd, off_t at, int whence) {
  if (Decide("lseek64", fd, nullptr) != 0) return -1;
  return Next<off_t (*)(int, off_t, int)>("lseek64")(fd, at, whence);
}

int fsync(int fd) {
  if (Decide("fsync", fd, nullptr) != 0) return -1;
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  if (Decide("fdatasync", fd, nullptr) != 0) return -1;
  return Next<int (*)(int)>("fdatasync")(fd);
}

int fstat(int fd, struct stat* info) {
  if (Decide("fstat", fd, nullptr) != 0) return -1;
  return Next<FstatFn>("fstat")(fd, info);
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
  if (DecideAt("fstatat", dirfd, path) != 0) return -1;
  return Next<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirfd, path, info, flags);
}

int lstat(const char* path, struct stat* info) {
  if (Decide("lstat", -1, path) != 0) return -1;
  return Next<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

int stat(const char* path, struct stat* info) {
  if (Decide("stat", -1, path) != 0) return -1;
  return Next<int (*)(const char*, struct stat*)>("stat")(path, info);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info) {
  if (DecideAt("statx", dirfd, path) != 0) return -1;
  return Next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(dirfd, path, flags, mask, info);
}

ssize_t readlink(const char* path, char* target, size_t size) {
  if (Decide("readlink", -1, path) != 0) return -1;
  return Next<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, target, size);
}

ssize_t readlinkat(int dirfd, const char* path, char* target, size_t size) {
  if (DecideAt("readlinkat", dirfd, path) != 0) return -1;
  return Next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat")(dirfd, path, target, size);
}

pid_t getpid() {
  Prepare();
  if (g_settings.nPid > 0) return static_cast<pid_t>(g_settings.nPid);
  return Next<pid_t (*)()>("getpid")();
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
