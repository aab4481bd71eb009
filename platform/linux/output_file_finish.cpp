#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/linux/output_file_attributes.h"
#include "platform/linux/output_file_in_place.h"
#include "platform/linux/output_file_notices.h"
#include "platform/linux/output_file_signals.h"
#include "platform/linux/output_file_target.h"
#include "platform/linux/output_file_ways.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// How a way's sequence ended.
enum class Outcome {
  Done,          // the name holds the whole image
  Failed,        // the name holds what it held (in place: see CopyIntoFile)
  LookAgain,     // the name is no longer what it was: look it up again
  WriteInPlace,  // the old file cannot be replaced, and the name is still that file
};

// A name changing under the run that many times in a row fails it.
constexpr int MaxLookUps = 4;

// Records the system's reason for the first failure.
Outcome Fail(OutputFile& file) {
  if (file.nError == 0) file.nError = errno != 0 ? errno : EIO;
  return Outcome::Failed;
}

// Closes fd if open; false when the close reports an error.
bool CloseFile(int& fd) {
  const bool closed = fd < 0 || close(fd) == 0;
  fd = -1;
  return closed;
}

// Some file systems (NFS, FUSE) report a failed write only when a descriptor
// of the file is closed: closing a copy learns of it while no name has
// changed yet, without forcing the data to the disk.
bool WritesReachedTheFile(int fd) {
  const int copy = dup(fd);
  return copy >= 0 && close(copy) == 0;
}

// Copies the image, read from its start, to where to stands.
bool CopyImage(int image, int to) {
  uint8_t piece[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(image, piece, sizeof piece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    if (WriteAll(to, piece, static_cast<size_t>(n)) != static_cast<size_t>(n)) return false;
    at += n;
  }
}

// `.tarvo-PID-N` beside the name, the next N where one is taken.
struct TemporaryName {
  char szText[40];
};

// take claims the name in szText, failing with EEXIST where it is taken.
template <typename Take>
bool ClaimTemporaryName(TemporaryName& name, Take take) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(name.szText, sizeof name.szText, ".tarvo-%ld-%u", static_cast<long>(getpid()), attempt);
    if (take(name.szText)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// After a failure: the temporary name goes, the failure's reason stays.
Outcome Unlinked(const OutputFile& file, const TemporaryName& temporary, Outcome outcome) {
  const int error = errno;
  unlinkat(file.nDirectory, temporary.szText, 0);
  errno = error;
  return outcome;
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

// The old file stays what it is where no new file may take its name (another
// user's file in a sticky directory, a file mounted on itself, no room for a
// name), as long as the name is still that file.
Outcome CannotReplace(const OutputFile& file) {
  return NameIsTheFile(file) ? Outcome::WriteInPlace : Outcome::LookAgain;
}

bool RefusesReplacing(int error) { return error == EPERM || error == EACCES || error == EBUSY; }

// The last step of a replacement: the temporary name renamed over the name.
Outcome RenameOver(OutputFile& file, const TemporaryName& temporary) {
  if (renameat(file.nDirectory, temporary.szText, file.nDirectory, file.szBase) == 0) return Outcome::Done;
  if (RefusesReplacing(errno)) return Unlinked(file, temporary, CannotReplace(file));
  return Unlinked(file, temporary, Fail(file));
}

// The temporary name becomes the missing name, never replacing one that
// appeared; a file system without such a rename gets a link and an unlink.
Outcome RenameToMissing(OutputFile& file, const TemporaryName& temporary) {
  if (renameat2(file.nDirectory, temporary.szText, file.nDirectory, file.szBase, RENAME_NOREPLACE) == 0) {
    return Outcome::Done;
  }
  if (errno == EINVAL && linkat(file.nDirectory, temporary.szText, file.nDirectory, file.szBase, 0) == 0) {
    // The name holds the image: a temporary name left over is debris, not a failure.
    unlinkat(file.nDirectory, temporary.szText, 0);
    return Outcome::Done;
  }
  return Unlinked(file, temporary, errno == EEXIST ? Outcome::LookAgain : Fail(file));
}

// Written directly, the bytes went to the stream as they came; a stream found
// at a second look-up gets the image in hand. The name never changes, so its
// close is the last step.
Outcome PutDirect(OutputFile& file) {
  if (file.nTarget >= 0) {
    if (!CopyImage(file.nHandle, file.nTarget)) return Fail(file);
    return CloseFile(file.nTarget) ? Outcome::Done : Fail(file);
  }
  int stream = file.nHandle;
  file.nHandle = -1;
  return CloseFile(stream) ? Outcome::Done : Fail(file);
}

Outcome PutNewName(OutputFile& file) {
  if (!WritesReachedTheFile(file.nHandle)) return Fail(file);
  if (LinkIn(file.nHandle, file.nDirectory, file.szBase)) return Outcome::Done;
  return errno == EEXIST ? Outcome::LookAgain : Fail(file);
}

// The signals wait between the temporary name and the rename, so that no
// name is left.
Outcome PutReplacement(OutputFile& file) {
  if (!WritesReachedTheFile(file.nHandle)) return Fail(file);
  const SignalHold hold = HoldSignals();
  TemporaryName temporary{};
  const bool linked =
      ClaimTemporaryName(temporary, [&](const char* name) { return LinkIn(file.nHandle, file.nDirectory, name); });
  const Outcome outcome = linked ? RenameOver(file, temporary) : CannotReplace(file);
  ReleaseSignals(hold);
  return outcome;
}

Outcome PutInPlace(OutputFile& file) {
  if (!LockForWriting(file.nTarget, file.pszName)) return Fail(file);
  const SignalHold hold = HoldSignals();
  Outcome outcome = CopyIntoFile(file.nTarget, file.nHandle) ? Outcome::Done : Fail(file);
  if (!CloseFile(file.nTarget)) outcome = Fail(file);
  ReleaseSignals(hold);
  return outcome;
}

// The new file, made under a temporary name, gets the whole image and, over
// an old file, that file's properties (after the writes, which would clear a
// set-user-ID bit); its close is learned before the name changes.
Outcome FillAndPut(OutputFile& file, int made, const TemporaryName& temporary) {
  const bool replacing = file.nTarget >= 0;
  if (!CopyImage(file.nHandle, made)) {
    const Outcome failed = Fail(file);
    close(made);
    return Unlinked(file, temporary, failed);
  }
  if (replacing && !TakeOverAttributes(made, file.nTarget, file.sOld)) {
    close(made);
    return Unlinked(file, temporary, CannotReplace(file));
  }
  if (close(made) != 0) return Unlinked(file, temporary, Fail(file));
  return replacing ? RenameOver(file, temporary) : RenameToMissing(file, temporary);
}

Outcome PutMadeAtFinish(OutputFile& file) {
  const bool replacing = file.nTarget >= 0;
  const SignalHold hold = HoldSignals();
  TemporaryName temporary{};
  int made = -1;
  const bool claimed = ClaimTemporaryName(temporary, [&](const char* name) {
    made = openat(file.nDirectory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, replacing ? 0 : 0666);
    return made >= 0;
  });
  Outcome outcome = Outcome::Failed;
  if (claimed) {
    outcome = FillAndPut(file, made, temporary);
  } else if (replacing) {
    outcome = CannotReplace(file);  // no new file can be made in the directory
  } else {
    outcome = Fail(file);
  }
  ReleaseSignals(hold);
  return outcome;
}

Outcome PutImage(OutputFile& file, OutputWay way) {
  switch (way) {
    case OutputWay::Descriptor:
    case OutputWay::Direct:
      return PutDirect(file);
    case OutputWay::NewName:
      return PutNewName(file);
    case OutputWay::Replace:
      return PutReplacement(file);
    case OutputWay::InPlace:
      return PutInPlace(file);
    case OutputWay::MadeAtFinish:
      return PutMadeAtFinish(file);
  }
  return Fail(file);
}

// The image is in hand already, so it is copied wherever the name leads now,
// as where there are no unnamed files.
Outcome PutWhereTheNameLeadsNow(OutputFile& file) {
  CloseFile(file.nTarget);
  CloseFile(file.nDirectory);
  TargetKind kind = TargetKind::Missing;
  if (!LookUpTarget(file, kind)) return Fail(file);
  file.nWay = WayFor(kind, UnnamedFiles::No);
  return PutImage(file, file.nWay);
}

// Closes what is still open; the first close's error, or 0.
int CloseEverything(OutputFile& file) {
  int handle = file.nHandle;
  file.nHandle = -1;
  int error = 0;
  if (!CloseFile(handle)) error = errno;
  if (!CloseFile(file.nTarget) && error == 0) error = errno;
  if (!CloseFile(file.nDirectory) && error == 0) error = errno;
  return error;
}

}  // namespace

// Made at the finish, the file goes where the name leads at the finish.
int16_t FinishOutputFile(OutputFile& file) {
  Outcome outcome = file.nWay == OutputWay::MadeAtFinish ? Outcome::LookAgain : PutImage(file, file.nWay);
  for (int look = 0; outcome == Outcome::LookAgain && look < MaxLookUps; ++look) {
    outcome = PutWhereTheNameLeadsNow(file);
  }
  if (outcome == Outcome::WriteInPlace) outcome = PutImage(file, OutputWay::InPlace);
  if (outcome == Outcome::LookAgain) {
    errno = EEXIST;
    outcome = Fail(file);
  }
  const int late = CloseEverything(file);
  if (outcome != Outcome::Done) return 0;
  if (late != 0) SayClosedLate(file.pszName, late);
  return 1;
}

// The write that failed left its reason behind.
void DiscardOutputFile(OutputFile& file) {
  Fail(file);
  file.nHandle = -1;
  CloseEverything(file);
}

const char* OutputFileFailureReason(const OutputFile& file) {
  return file.nError != 0 ? std::strerror(file.nError) : "";
}

}  // namespace tarvo
