#include "platform/linux/output_file_target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/output_file_names.h"
#include "platform/linux/output_file_paths.h"

namespace tarvo {
namespace {

// As many links as the kernel follows on one path.
constexpr int MaxLinkHops = 40;

// Where a name's chain of symbolic links ends, followed as text.
struct ChainEnd {
  char szPath[OutputPathBytes];
  int nHops;          // links followed to szPath
  int nDescriptor;    // the descriptor szPath names, or NoDescriptor
  bool bMissing;      // szPath names nothing
  struct stat sEntry; // szPath itself, not followed (neither a descriptor's name nor missing)
};

// Stops at a descriptor's name before reading it as a link: /proc/self/fd/N
// reads as whatever the descriptor is open on, or as nothing once closed.
bool FollowChain(const char* name, ChainEnd& end) {
  if (std::strlen(name) >= sizeof end.szPath) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::strcpy(end.szPath, name);
  for (end.nHops = 0; end.nHops <= MaxLinkHops; ++end.nHops) {
    end.bMissing = false;
    end.nDescriptor = DescriptorOfPath(end.szPath);
    if (end.nDescriptor != NoDescriptor) return true;
    if (lstat(end.szPath, &end.sEntry) != 0) {
      end.bMissing = errno == ENOENT;
      return end.bMissing;
    }
    if (!S_ISLNK(end.sEntry.st_mode)) return true;
    char target[OutputPathBytes];
    const ssize_t length = readlink(end.szPath, target, sizeof target);
    if (length < 0) return false;
    if (!FollowLinkText(end.szPath, target, static_cast<size_t>(length))) return false;
  }
  errno = ELOOP;
  return false;
}

// Opens the directory path lies in, readable where it may be (so that its
// flags can be asked), and copies path's last part into the record. An empty
// last part (a missing name ending in a slash, or no name) names nothing.
int OpenDirectoryOf(const char* path, OutputFile& file) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  char directory[OutputPathBytes];
  if (*base == 0 || std::strlen(base) >= sizeof file.szBase || !DirectoryPartOf(path, directory)) {
    errno = *base == 0 ? ENOENT : ENAMETOOLONG;
    return -1;
  }
  std::strcpy(file.szBase, base);
  const int readable = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return readable >= 0 ? readable : open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A directory whose names cannot be taken away again (append-only or
// immutable): a temporary name linked there would stay for ever.
bool DirectoryKeepsItsNames(int directory) {
  int flags = 0;
  if (ioctl(directory, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name opened as a shell's `>` opens it, without cutting it; a regular
// file without its owner's write bit refused with EACCES.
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

// A regular file that a new file may replace: named directly by its only
// link, in a directory that lets names go.
bool IsSoleName(OutputFile& file, const ChainEnd& end) {
  if (end.nHops > 0 || end.nDescriptor != NoDescriptor || !SameFile(end.sEntry, file.sOld) ||
      file.sOld.st_nlink != 1) {
    return false;
  }
  file.nDirectory = OpenDirectoryOf(file.pszName, file);
  return file.nDirectory >= 0 && NameIsTheFile(file) && !DirectoryKeepsItsNames(file.nDirectory);
}

bool LookUpExisting(OutputFile& file, const ChainEnd& end, TargetKind& kind) {
  file.nTarget = OpenExistingTarget(file.pszName, file.sOld);
  if (file.nTarget < 0) return false;
  if (!S_ISREG(file.sOld.st_mode)) {
    kind = TargetKind::Stream;
  } else {
    kind = IsSoleName(file, end) ? TargetKind::SoleName : TargetKind::SharedFile;
  }
  return true;
}

bool LookUpMissing(OutputFile& file, const ChainEnd& end, TargetKind& kind) {
  file.nDirectory = OpenDirectoryOf(end.szPath, file);
  if (file.nDirectory < 0) return false;
  kind = end.nHops == 0 ? TargetKind::Missing : TargetKind::LinkToMissing;
  return true;
}

}  // namespace

bool LookUpTarget(OutputFile& file, TargetKind& kind) {
  ChainEnd end;
  if (!FollowChain(file.pszName, end)) return false;
  if (end.bMissing) return LookUpMissing(file, end, kind);
  if (end.nDescriptor != NoDescriptor) {
    const int copy = CopyHeldDescriptor(end.nDescriptor);
    if (copy == -1) return false;
    if (copy >= 0) {
      file.nTarget = copy;
      kind = TargetKind::Descriptor;
      return true;
    }
    // Open only for reading: the name is opened as any other.
  }
  return LookUpExisting(file, end, kind);
}

bool NameIsTheFile(const OutputFile& file) {
  struct stat now {};
  return fstatat(file.nDirectory, file.szBase, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, file.sOld);
}

}  // namespace tarvo
