#include "platform/output_file.h"

#include <fcntl.h>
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
// terminal alike. NoDescriptor for any other name (it is opened as usual).
int CopyHeldDescriptor(const char* name) {
  const int held = DescriptorOfName(name);
  if (held < 0) return NoDescriptor;
  const int flags = fcntl(held, F_GETFL);
  if (flags < 0 || ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR)) return NoDescriptor;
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
  return open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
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
int OpenOverRegularFile(OutputFile& file, const char* name, const struct stat& entry, const struct stat& old) {
  file.nWay = OutputWay::InPlace;
  if (S_ISLNK(entry.st_mode) || !SameFile(entry, old) || old.st_nlink != 1) return OpenMemoryFile();
  file.nDirectory = OpenDirectoryOf(name, file.pszBase);
  if (file.nDirectory < 0 || !NameIsTheFile(file)) return OpenMemoryFile();
  const int made = OpenUnnamedFile(file.nDirectory, 0);
  if (made < 0) return OpenMemoryFile();
  if (TakeOverAttributes(made, file.nTarget, old)) file.nWay = OutputWay::Replace;
  return made;
}

// A symbolic link to a missing file: the file is made through the link only
// at the finish, so that a run ended before leaves nothing there.
bool IsLinkToMissingFile(const char* name, const struct stat& entry) {
  struct stat followed {};
  return S_ISLNK(entry.st_mode) && stat(name, &followed) != 0 && errno == ENOENT;
}

// The name exists (a file, a link, a device...): it is opened exactly as
// "create or open for writing" opens it, without cutting it. Opening does not
// wait for a reader of a FIFO; writing then blocks as usual.
int OpenExistingName(OutputFile& file, const char* name, const struct stat& entry) {
  if (IsLinkToMissingFile(name, entry)) {
    file.nWay = OutputWay::CreateThroughLink;
    return OpenMemoryFile();
  }
  const int fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  struct stat old {};
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &old) != 0) {
    close(fd);
    return -1;
  }
  if (!S_ISREG(old.st_mode)) return fd;
  // A file without its owner's write bit is read-only, whoever runs this.
  if ((old.st_mode & S_IWUSR) == 0) {
    close(fd);
    return -1;
  }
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

// Links the unnamed file in under name in the directory; never replaces.
bool LinkIn(int fd, int directory, const char* name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc the file itself is named (a privilege on older kernels).
  return linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0;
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
    if (!renamed) unlinkat(file.nDirectory, temporary, 0);
  }
  ReleaseSignals(file);
  return renamed;
}

bool CopyIntoTarget(OutputFile& file) {
  if (!LockForWriting(file.nTarget)) return false;
  HoldSignals(file);
  const bool copied = CopyIntoFile(file.nTarget, file.nHandle);
  const int closed = close(file.nTarget);
  file.nTarget = -1;
  return copied && closed == 0;
}

// Made only now, the file is removed again after a failure, by its name and
// only while that name is still the file made here.
bool CreateAndCopy(OutputFile& file) {
  HoldSignals(file);
  file.nTarget =
      openat(file.nDirectory, file.pszBase, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat made {};
  if (file.nTarget < 0 || fstat(file.nTarget, &made) != 0) return false;
  Remember(file, made);
  if (CopyIntoTarget(file)) return true;
  if (NameIsTheFile(file)) unlinkat(file.nDirectory, file.pszBase, 0);
  return false;
}

// The file a link to a missing file names is made through the link, as open()
// makes it. It cannot be removed again by a name of its own: after a failure
// it stays, empty when the room for the image could not be had.
bool CreateThroughLinkAndCopy(OutputFile& file) {
  HoldSignals(file);
  file.nTarget = open(file.pszName, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat made {};
  return file.nTarget >= 0 && fstat(file.nTarget, &made) == 0 && S_ISREG(made.st_mode) && CopyIntoTarget(file);
}

bool PutInPlace(OutputFile& file) {
  switch (file.nWay) {
    case OutputWay::Direct:
      return true;
    case OutputWay::NewName:
      return LinkIn(file.nHandle, file.nDirectory, file.pszBase);
    case OutputWay::Replace:
      // A rename the system refuses (another owner's file in a sticky
      // directory, a file mounted on itself) leaves the old file to be
      // written in place, while the name is still that file.
      if (RenameOver(file)) return true;
      return NameIsTheFile(file) && CopyIntoTarget(file);
    case OutputWay::InPlace:
      return CopyIntoTarget(file);
    case OutputWay::CreateAtFinish:
      return CreateAndCopy(file);
    case OutputWay::CreateThroughLink:
      return CreateThroughLinkAndCopy(file);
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
    if (fd >= 0) close(fd);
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
  file.nHandle = -1;
  Release(file);
  return placed && closed == 0 ? 1 : 0;
}

void DiscardOutputFile(OutputFile& file) {
  file.nHandle = -1;
  Release(file);
}

}  // namespace tarvo
