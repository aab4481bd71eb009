#include "platform/linux/output_file_target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvo {
namespace {

// As many links as the kernel follows on one path.
constexpr int MaxLinkHops = 40;

}  // namespace

int OpenDirectoryOf(const char* name, const char*& base) {
  const char* slash = std::strrchr(name, '/');
  base = slash == nullptr ? name : slash + 1;
  if (*base == 0) return -1;
  char directory[OutputPathBytes];
  const size_t length = slash == nullptr ? 0 : (slash == name ? 1 : static_cast<size_t>(slash - name));
  if (length >= sizeof directory) return -1;
  if (length == 0) {
    directory[0] = '.';
    directory[1] = 0;
  } else {
    std::memcpy(directory, name, length);
    directory[length] = 0;
  }
  // Readable where it may be, so that its flags can be asked.
  const int readable = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return readable >= 0 ? readable : open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool DirectoryKeepsItsNames(int directory) {
  int flags = 0;
  if (ioctl(directory, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

int OpenDirectoryOfLinkEnd(const char* name, char (&end)[NAME_MAX + 1]) {
  char path[OutputPathBytes];
  if (std::strlen(name) >= sizeof path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(path, name);
  for (int hop = 0; hop <= MaxLinkHops; ++hop) {
    struct stat entry {};
    if (lstat(path, &entry) != 0) {
      if (errno != ENOENT) return -1;
      const char* base = nullptr;
      const int directory = OpenDirectoryOf(path, base);
      if (directory < 0) return -1;
      if (std::strlen(base) >= sizeof end) {
        close(directory);
        errno = ENAMETOOLONG;
        return -1;
      }
      std::strcpy(end, base);
      return directory;
    }
    if (!S_ISLNK(entry.st_mode)) {
      errno = EEXIST;
      return -1;
    }
    char target[OutputPathBytes];
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0) return -1;
    target[length] = 0;
    // A relative target is read from the directory of the link.
    char* slash = std::strrchr(path, '/');
    const size_t keep = target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (keep + static_cast<size_t>(length) >= sizeof path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(path + keep, target, static_cast<size_t>(length) + 1);
  }
  errno = ELOOP;
  return -1;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void Remember(OutputFile& file, const struct stat& info) {
  file.nDevice = static_cast<uint64_t>(info.st_dev);
  file.nInode = static_cast<uint64_t>(info.st_ino);
}

bool NameIsTheFile(const OutputFile& file) {
  struct stat now {};
  return fstatat(file.nDirectory, file.pszBase, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<uint64_t>(now.st_dev) == file.nDevice && static_cast<uint64_t>(now.st_ino) == file.nInode;
}

int OpenExistingTarget(const char* name, struct stat& old) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int error = 0;
  if (fstat(fd, &old) != 0) {
    error = errno;
  } else if (S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0) {
    error = EACCES;
  }
  if (error == 0) return fd;
  close(fd);
  errno = error;
  return -1;
}

}  // namespace tarvo
