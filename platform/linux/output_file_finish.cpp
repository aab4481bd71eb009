#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/output_file_attributes.h"
#include "platform/linux/output_file_in_place.h"
#include "platform/linux/output_file_signals.h"
#include "platform/linux/output_file_target.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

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

// A name that appeared while the image was made: only an image in an unnamed
// file of the same directory can be renamed over it, one gathered in memory
// is copied in.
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

// Made exclusively where the chain of links ends, so that a link pointed
// elsewhere meanwhile is met by the checks of an existing name.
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

// A failed write or close (a full disk, a file size limit) is seen here.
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
