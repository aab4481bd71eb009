#include "platform/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/linux/output_file_attributes.h"
#include "platform/linux/output_file_in_place.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// The names of descriptors the process holds: /dev/stdout is descriptor 1.
struct DescriptorName {
  const char* szName;
  int nDescriptor;  // -1: the number follows the name
};
constexpr DescriptorName DescriptorNames[] = {
    {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/", -1}, {"/proc/self/fd/", -1},
};
constexpr int NoDescriptor = -2;

// As many links as the kernel follows on one path.
constexpr int MaxLinkHops = 40;

// The descriptor a name such as /dev/fd/4 stands for, or NoDescriptor.
int DescriptorOfName(const char* name) {
  for (const DescriptorName& known : DescriptorNames) {
    const size_t length = std::strlen(known.szName);
    if (std::strncmp(name, known.szName, length) != 0) continue;
    const char* rest = name + length;
    if (known.nDescriptor >= 0) return *rest == 0 ? known.nDescriptor : NoDescriptor;
    long number = 0;
    for (const char* digit = rest; *digit != 0; ++digit) {
      if (*digit < '0' || *digit > '9' || number > INT_MAX / 10) return NoDescriptor;
      number = number * 10 + (*digit - '0');
    }
    return *rest != 0 && number <= INT_MAX ? static_cast<int>(number) : NoDescriptor;
  }
  return NoDescriptor;
}

// A name that stands for a descriptor open for writing gets a copy of it, so
// the image goes where the descriptor goes, at its offset, appending when it
// appends, as `cat` writes its standard output; a pipe, a socket or a
// terminal alike. A descriptor open only for reading is reached by opening
// the name as usual (NoDescriptor, as for any other name). A closed one is
// never the output (-1): whatever this process opens next could take its
// number, and the image would be copied into itself.
int CopyHeldDescriptor(const char* name) {
  const int held = DescriptorOfName(name);
  if (held < 0) return NoDescriptor;
  const int flags = fcntl(held, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) return NoDescriptor;
  return fcntl(held, F_DUPFD_CLOEXEC, 3);
}

// Opens the directory the name lies in and points base at the name's last
// part; -1 when the name ends in a slash or its directory cannot be opened.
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

// A directory whose names cannot be taken away again (append-only or
// immutable): a temporary name linked there would stay for ever.
bool DirectoryKeepsItsNames(int directory) {
  int flags = 0;
  if (ioctl(directory, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Follows the chain of symbolic links that starts at name to the missing name
// at its end, opens that name's directory and copies the name's last part
// into end. -1 with errno EEXIST when the chain now ends in an existing name,
// or with the system's error when it cannot be followed.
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

// An unnamed file in the directory, open for writing and reading back.
int OpenUnnamedFile(int directory, mode_t mode) {
  return openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// The image in memory, for a file that gets it copied in at the finish.
int OpenMemoryFile() { return memfd_create("tarvo-image", MFD_CLOEXEC); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void Remember(OutputFile& file, const struct stat& info) {
  file.nDevice = static_cast<uint64_t>(info.st_dev);
  file.nInode = static_cast<uint64_t>(info.st_ino);
}

// True while the name in the directory is still the file remembered.
bool NameIsTheFile(const OutputFile& file) {
  struct stat now {};
  return fstatat(file.nDirectory, file.pszBase, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<uint64_t>(now.st_dev) == file.nDevice && static_cast<uint64_t>(now.st_ino) == file.nInode;
}

// Where the name does not exist yet, the image is linked in under it only when
// complete. Without unnamed files on the file system it is gathered in memory.
int OpenNewName(OutputFile& file, const char* name) {
  file.nDirectory = OpenDirectoryOf(name, file.pszBase);
  if (file.nDirectory < 0) return -1;
  // The umask and a default ACL of the directory apply as to any new file.
  const int made = OpenUnnamedFile(file.nDirectory, 0666);
  if (made >= 0) {
    file.nWay = OutputWay::NewName;
    return made;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  file.nWay = OutputWay::CreateAtFinish;
  return OpenMemoryFile();
}

// A regular file that the kernel let this run open for writing. It is
// replaced by a new file when the name is a plain directory entry of it, its
// only one, and the new file can take all its properties; otherwise the image
// is copied into it in place.
// The image to be copied in is gathered in memory, where it takes no room on
// the old file's disk.
int OpenOverRegularFile(OutputFile& file, const char* name, const struct stat& entry, const struct stat& old) {
  file.nWay = OutputWay::InPlace;
  if (S_ISLNK(entry.st_mode) || !SameFile(entry, old) || old.st_nlink != 1) return OpenMemoryFile();
  file.nDirectory = OpenDirectoryOf(name, file.pszBase);
  if (file.nDirectory < 0 || !NameIsTheFile(file) || DirectoryKeepsItsNames(file.nDirectory)) return OpenMemoryFile();
  const int made = OpenUnnamedFile(file.nDirectory, 0);
  if (made < 0) return OpenMemoryFile();
  if (TakeOverAttributes(made, file.nTarget, old)) {
    file.nWay = OutputWay::Replace;
    return made;
  }
  close(made);
  return OpenMemoryFile();
}

// A symbolic link to a missing file: the file is made through the link only
// at the finish, so that a run ended before leaves nothing there.
bool IsLinkToMissingFile(const char* name, const struct stat& entry) {
  struct stat followed {};
  return S_ISLNK(entry.st_mode) && stat(name, &followed) != 0 && errno == ENOENT;
}

// An existing name (a file, a link, a device...) opened exactly as a shell's
// "create or open for writing" opens it, without cutting it: opening a FIFO
// waits for its reader (an interrupting signal ends the wait). A file without
// its owner's write bit is read-only, whoever runs this. Returns the
// descriptor with old its status, or -1.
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

int OpenExistingName(OutputFile& file, const char* name, const struct stat& entry) {
  if (IsLinkToMissingFile(name, entry)) {
    file.nWay = OutputWay::CreateThroughLink;
    return OpenMemoryFile();
  }
  struct stat old {};
  const int fd = OpenExistingTarget(name, old);
  if (fd < 0 || !S_ISREG(old.st_mode)) return fd;
  file.nTarget = fd;
  Remember(file, old);
  return OpenOverRegularFile(file, name, entry, old);
}

int OpenOutput(OutputFile& file, const char* name) {
  const int held = CopyHeldDescriptor(name);
  if (held != NoDescriptor) return held;
  struct stat entry {};
  if (lstat(name, &entry) == 0) return OpenExistingName(file, name, entry);
  return errno == ENOENT ? OpenNewName(file, name) : -1;
}

// Every signal that would end the run waits while a name is being put in
// place or the old file is being written, and takes effect once it is whole.
// One the run ignores may be blocked too: it is still dropped when it comes.
void HoldSignals(OutputFile& file) {
  if (file.bSignalsHeld) return;
  sigset_t held;
  EndingSignals(held);
  if (sigprocmask(SIG_BLOCK, &held, &file.sSavedSignals) == 0) file.bSignalsHeld = 1;
}

void ReleaseSignals(OutputFile& file) {
  if (!file.bSignalsHeld) return;
  file.bSignalsHeld = 0;
  sigprocmask(SIG_SETMASK, &file.sSavedSignals, nullptr);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Records the system's reason for the first failure; always false.
bool Failed(OutputFile& file) {
  if (file.nError == 0) file.nError = errno != 0 ? errno : EIO;
  return false;
}

// Some file systems (NFS, FUSE) report a failed write only when a descriptor
// of the file is closed: closing a copy learns of it while no name has
// changed yet, without forcing the data to the disk.
bool WritesReachedTheFile(int fd) {
  const int copy = dup(fd);
  return copy >= 0 && close(copy) == 0;
}

// Links the unnamed file in under name in the directory; never replaces
// (false with errno EEXIST when the name is taken). The file itself is named
// where the kernel allows it (its opener may, from Linux 6.10; before, a
// privilege); else through /proc, which costs a lookup more.
bool LinkIn(int fd, int directory, const char* name) {
  if (linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW) == 0;
}

// The new file gets a name of its own beside the old one, then that name is
// renamed over the old one; the signals wait in between, so no name is left.
bool RenameOver(OutputFile& file) {
  char temporary[40];
  bool linked = false;
  HoldSignals(file);
  for (unsigned attempt = 0; attempt < 100 && !linked; ++attempt) {
    std::snprintf(temporary, sizeof temporary, ".tarvo-%ld-%u", static_cast<long>(getpid()), attempt);
    linked = LinkIn(file.nHandle, file.nDirectory, temporary);
    if (!linked && errno != EEXIST) break;
  }
  bool renamed = false;
  if (linked) {
    renamed = renameat(file.nDirectory, temporary, file.nDirectory, file.pszBase) == 0;
    if (!renamed) {
      const int error = errno;
      unlinkat(file.nDirectory, temporary, 0);
      errno = error;
    }
  }
  ReleaseSignals(file);
  return renamed;
}

bool CopyIntoTarget(OutputFile& file) {
  if (!LockForWriting(file.nTarget, file.pszName)) return Failed(file);
  HoldSignals(file);
  const bool copied = CopyIntoFile(file.nTarget, file.nHandle);
  if (!copied) Failed(file);
  const int closed = close(file.nTarget);
  file.nTarget = -1;
  if (closed != 0) return Failed(file);
  return copied;
}

// A rename the system refuses (another owner's file in a sticky directory, a
// file mounted on itself) leaves the old file to be written in place, while
// the name is still that file.
bool ReplaceOrCopyIn(OutputFile& file) {
  if (RenameOver(file)) return true;
  if (!NameIsTheFile(file)) return Failed(file);
  return CopyIntoTarget(file);
}

// A device, FIFO or socket that took the name meanwhile gets the image from
// its start, as the bytes would have come.
bool CopyIntoStream(OutputFile& file, int target) {
  uint8_t piece[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(file.nHandle, piece, sizeof piece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(file);
    if (n == 0) return true;
    if (WriteAll(target, piece, static_cast<size_t>(n)) != static_cast<size_t>(n)) return Failed(file);
    at += n;
  }
}

// A name that appeared while the image was made (another run, a link
// pointed elsewhere) gets the checks and the way a name there at the start
// would have got; only an image in an unnamed file of the same directory can
// be renamed over it, one gathered in memory is copied in.
bool PutOverNameThatAppeared(OutputFile& file) {
  struct stat entry {};
  struct stat old {};
  if (lstat(file.pszName, &entry) != 0) return Failed(file);
  const int fd = OpenExistingTarget(file.pszName, old);
  if (fd < 0) return Failed(file);
  if (!S_ISREG(old.st_mode)) {
    const bool copied = CopyIntoStream(file, fd);
    if (close(fd) != 0) return Failed(file);
    return copied;
  }
  CloseIfOpen(file.nTarget);
  file.nTarget = fd;
  Remember(file, old);
  const bool renameable = file.nWay == OutputWay::NewName && !S_ISLNK(entry.st_mode) && SameFile(entry, old) &&
                          old.st_nlink == 1 && NameIsTheFile(file) && !DirectoryKeepsItsNames(file.nDirectory);
  if (renameable && TakeOverAttributes(file.nHandle, fd, old)) return ReplaceOrCopyIn(file);
  return CopyIntoTarget(file);
}

// Made only now and exclusively, the file is removed again after a failure,
// by its name and only while that name is still the file made here.
bool CreateAndCopy(OutputFile& file) {
  HoldSignals(file);
  file.nTarget =
      openat(file.nDirectory, file.pszBase, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (file.nTarget < 0 && errno == EEXIST) {
    // Nothing was made here: the wait for another writer may be ended.
    ReleaseSignals(file);
    return PutOverNameThatAppeared(file);
  }
  if (file.nTarget < 0) return Failed(file);
  struct stat made {};
  if (fstat(file.nTarget, &made) != 0) return Failed(file);
  Remember(file, made);
  if (CopyIntoTarget(file)) return true;
  if (NameIsTheFile(file)) unlinkat(file.nDirectory, file.pszBase, 0);
  return false;
}

// The file a link to a missing file names is made where the chain of links
// ends, exclusively, so that a link pointed elsewhere meanwhile is met by the
// checks of an existing name.
bool CreateAtLinkEnd(OutputFile& file) {
  file.nDirectory = OpenDirectoryOfLinkEnd(file.pszName, file.szLinkEnd);
  if (file.nDirectory < 0) return errno == EEXIST ? PutOverNameThatAppeared(file) : Failed(file);
  file.pszBase = file.szLinkEnd;
  return CreateAndCopy(file);
}

bool PutInPlace(OutputFile& file) {
  switch (file.nWay) {
    case OutputWay::Direct:
      return true;
    case OutputWay::NewName:
      if (!WritesReachedTheFile(file.nHandle)) return Failed(file);
      if (LinkIn(file.nHandle, file.nDirectory, file.pszBase)) return true;
      return errno == EEXIST ? PutOverNameThatAppeared(file) : Failed(file);
    case OutputWay::Replace:
      if (!WritesReachedTheFile(file.nHandle)) return Failed(file);
      return ReplaceOrCopyIn(file);
    case OutputWay::InPlace:
      return CopyIntoTarget(file);
    case OutputWay::CreateAtFinish:
      return CreateAndCopy(file);
    case OutputWay::CreateThroughLink:
      return CreateAtLinkEnd(file);
  }
  return false;
}

void Release(OutputFile& file) {
  CloseIfOpen(file.nTarget);
  CloseIfOpen(file.nDirectory);
  ReleaseSignals(file);
}

}  // namespace

int16_t CreateOutputFile(OutputFile& file, const char* name) {
  file = OutputFile{};
  file.pszName = name;
  const int fd = OpenOutput(file, name);
  if (fd < 0 || fd > INT16_MAX) {
    if (fd >= 0) {
      close(fd);
      errno = EMFILE;
    }
    Failed(file);
    Release(file);
    return -1;
  }
  file.nHandle = static_cast<int16_t>(fd);
  return file.nHandle;
}

uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  return static_cast<uint16_t>(WriteAll(handle, data, count));
}

void CloseOutputFile(int16_t handle) { close(handle); }

// A failed write or close (a full disk, a file size limit) is seen here. The
// data is not forced to the disk: that guards against a power cut, not a
// failed write, and it takes longer than the whole run.
int16_t FinishOutputFile(OutputFile& file) {
  const bool placed = PutInPlace(file);
  const int closed = close(file.nHandle);
  if (closed != 0) Failed(file);
  file.nHandle = -1;
  Release(file);
  return placed && closed == 0 ? 1 : 0;
}

// The write that failed left its reason behind.
void DiscardOutputFile(OutputFile& file) {
  Failed(file);
  file.nHandle = -1;
  Release(file);
}

const char* OutputFileFailureReason(const OutputFile& file) {
  return file.nError != 0 ? std::strerror(file.nError) : "";
}

}  // namespace tarvo
