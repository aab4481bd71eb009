#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvo {
namespace {

// As many symbolic links as the system itself follows before it gives up.
constexpr int MaxLinkHops = 40;
constexpr char NewFilePattern[] = ".tarvo-XXXXXX";

// Bytes of path before its last slash: the directory the file lies in, or -1
// when path has no slash (the current directory).
ptrdiff_t DirectoryLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return -1;
  return slash == path ? 1 : slash - path;
}

// Copies length bytes of text and a zero byte to out at position at; false
// when they do not fit.
bool PutText(char (&out)[OutputPathBytes], size_t at, const char* text, size_t length) {
  if (at + length >= OutputPathBytes) return false;
  std::memmove(out + at, text, length);
  out[at + length] = 0;
  return true;
}

// out = the directory of path, a slash and name.
bool JoinBeside(char (&out)[OutputPathBytes], const char* path, const char* name) {
  const ptrdiff_t directory = DirectoryLength(path);
  const size_t nameLength = std::strlen(name);
  if (directory < 0) return PutText(out, 0, ".", 1) && PutText(out, 1, "/", 1) && PutText(out, 2, name, nameLength);
  const auto at = static_cast<size_t>(directory);
  return PutText(out, 0, path, at) && PutText(out, at, "/", 1) && PutText(out, at + 1, name, nameLength);
}

// A name that a rename can give a file: not empty and not ending in a slash.
bool NamesAFile(const char* path) { return path[0] != 0 && path[std::strlen(path) - 1] != '/'; }

// The name with the symbolic links at its end followed, so that the file at
// the end of the chain is replaced and the links stay as they are. False when
// a name on the way is too long.
bool FollowLinks(const char* name, char (&path)[OutputPathBytes]) {
  if (!PutText(path, 0, name, std::strlen(name))) return false;
  char link[OutputPathBytes];
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    const ssize_t length = readlink(path, link, sizeof link - 1);
    if (length <= 0) return true;
    link[length] = 0;
    const bool followed = link[0] == '/' ? PutText(path, 0, link, static_cast<size_t>(length))
                                         : JoinBeside(path, path, link);
    if (!followed) return false;
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Only a target that could be opened for writing may be replaced: a
// read-only file stays protected.
bool IsWritable(const char* path) {
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A new file beside the target, with the old file's owner (where permitted)
// and permission bits, or those of a file made under the umask.
int OpenNewFileBeside(OutputFile& file, const struct stat* old) {
  char* pattern = file.szNewName;
  if (!JoinBeside(file.szNewName, file.szTargetName, NewFilePattern)) return -1;
  const int fd = mkostemp(pattern, O_CLOEXEC);
  if (fd < 0) return -1;
  if (old != nullptr && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Another owner's file becomes this user's; its permission bits still carry over.
  }
  const mode_t mode = old != nullptr ? static_cast<mode_t>(old->st_mode & 07777) : NewFileMode();
  if (fchmod(fd, mode) != 0) {
    close(fd);
    unlink(pattern);
    return -1;
  }
  file.bReplacing = 1;
  return fd;
}

// Opening does not wait for a reader of a FIFO; writing then blocks as usual.
int OpenTargetDirectly(OutputFile& file) {
  const int fd =
      open(file.szTargetName, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat info {};
  if (fstat(fd, &info) == 0) {
    file.bRegular = S_ISREG(info.st_mode) ? 1 : 0;
    file.nDevice = static_cast<uint64_t>(info.st_dev);
    file.nInode = static_cast<uint64_t>(info.st_ino);
  }
  return fd;
}

int OpenOutput(OutputFile& file) {
  struct stat target {};
  const bool exists = stat(file.szTargetName, &target) == 0;
  if (exists && S_ISREG(target.st_mode)) {
    if (!IsWritable(file.szTargetName)) return -1;
    const int fd = OpenNewFileBeside(file, &target);
    if (fd >= 0) return fd;
  } else if (!exists && errno == ENOENT && NamesAFile(file.szTargetName)) {
    const int fd = OpenNewFileBeside(file, nullptr);
    if (fd >= 0) return fd;
  }
  return OpenTargetDirectly(file);
}

}  // namespace

int16_t CreateOutputFile(OutputFile& file, const char* name) {
  file.nHandle = -1;
  file.bReplacing = 0;
  file.bRegular = 0;
  file.szNewName[0] = 0;
  if (!FollowLinks(name, file.szTargetName)) return -1;
  const int fd = OpenOutput(file);
  if (fd < 0) return -1;
  if (fd > INT16_MAX) {
    file.nHandle = -1;
    close(fd);
    DiscardOutputFile(file);
    return -1;
  }
  file.nHandle = static_cast<int16_t>(fd);
  return file.nHandle;
}

uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  uint16_t written = 0;
  while (written < count) {
    const ssize_t n = write(handle, data + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written = static_cast<uint16_t>(written + n);
  }
  return written;
}

void CloseOutputFile(int16_t handle) { close(handle); }

int16_t FinishOutputFile(OutputFile& file) {
  if (!file.bReplacing) {
    if (close(file.nHandle) == 0) return 1;
    DiscardOutputFile(file);
    return 0;
  }
  // A failed write or close (a full disk, a file size limit) is seen here.
  // The data is not forced to the disk: that guards against a power cut,
  // not a failed write, and it takes longer than the whole run.
  if (close(file.nHandle) == 0 && std::rename(file.szNewName, file.szTargetName) == 0) return 1;
  unlink(file.szNewName);
  return 0;
}

void DiscardOutputFile(const OutputFile& file) {
  if (file.bReplacing) {
    unlink(file.szNewName);
    return;
  }
  if (!file.bRegular) return;
  struct stat info {};
  if (lstat(file.szTargetName, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (static_cast<uint64_t>(info.st_dev) != file.nDevice || static_cast<uint64_t>(info.st_ino) != file.nInode) {
    return;
  }
  unlink(file.szTargetName);
}

}  // namespace tarvo
