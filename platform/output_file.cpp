#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarvo {
namespace {

// As many symbolic links as the system itself follows before it gives up.
constexpr int MaxLinkHops = 40;
constexpr char NewFilePattern[] = "/.tarvo-XXXXXX";

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name that a rename can give a file: not empty and not ending in a slash.
bool NamesAFile(const std::string& path) { return !path.empty() && path.back() != '/'; }

// The name with the symbolic links at its end followed, so that the file at
// the end of the chain is replaced and the links stay as they are.
std::string FollowLinks(const char* name) {
  std::string path = name;
  std::vector<char> link(PATH_MAX);
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return path;
    const std::string target(link.data(), static_cast<size_t>(length));
    if (target[0] == '/') {
      path = target;
    } else {
      path = DirectoryOf(path);
      path += '/';
      path += target;
    }
  }
  return path;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Only a target that could be opened for writing may be replaced: a
// read-only file stays protected.
bool IsWritable(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A new file beside the target, with the old file's owner (where permitted)
// and permission bits, or those of a file made under the umask.
int OpenNewFileBeside(OutputFile& file, const struct stat* old) {
  std::string pattern = DirectoryOf(file.sTargetName) + NewFilePattern;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (old != nullptr && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Another owner's file becomes this user's; its permission bits still carry over.
  }
  const mode_t mode = old != nullptr ? static_cast<mode_t>(old->st_mode & 07777) : NewFileMode();
  if (fchmod(fd, mode) != 0) {
    close(fd);
    unlink(pattern.c_str());
    return -1;
  }
  file.sNewName = pattern;
  file.bReplacing = 1;
  return fd;
}

// Opening does not wait for a reader of a FIFO; writing then blocks as usual.
int OpenTargetDirectly(OutputFile& file) {
  const int fd =
      open(file.sTargetName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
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
  const bool exists = stat(file.sTargetName.c_str(), &target) == 0;
  if (exists && S_ISREG(target.st_mode)) {
    if (!IsWritable(file.sTargetName)) return -1;
    const int fd = OpenNewFileBeside(file, &target);
    if (fd >= 0) return fd;
  } else if (!exists && errno == ENOENT && NamesAFile(file.sTargetName)) {
    const int fd = OpenNewFileBeside(file, nullptr);
    if (fd >= 0) return fd;
  }
  return OpenTargetDirectly(file);
}

}  // namespace

int16_t CreateOutputFile(OutputFile& file, const char* name) {
  file = OutputFile{};
  file.sTargetName = FollowLinks(name);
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
  // On the disk before it takes the target's name, so that a crash leaves
  // the old file or the new one, never an empty one.
  const bool synced = fsync(file.nHandle) == 0;
  const bool closed = close(file.nHandle) == 0;
  if (synced && closed && std::rename(file.sNewName.c_str(), file.sTargetName.c_str()) == 0) return 1;
  unlink(file.sNewName.c_str());
  return 0;
}

void DiscardOutputFile(const OutputFile& file) {
  if (file.bReplacing) {
    unlink(file.sNewName.c_str());
    return;
  }
  if (!file.bRegular) return;
  struct stat info {};
  if (lstat(file.sTargetName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (static_cast<uint64_t>(info.st_dev) != file.nDevice || static_cast<uint64_t>(info.st_ino) != file.nInode) {
    return;
  }
  unlink(file.sTargetName.c_str());
}

}  // namespace tarvo
