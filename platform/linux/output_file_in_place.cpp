#include "platform/linux/output_file_in_place.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/linux/output_file_notices.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// Pieces of the copy, as large as the writes of the image itself.
constexpr size_t CopyPieceBytes = 4096;

// Copies the bytes from begin to end of staging to the same place in target.
bool CopyRange(int staging, int target, off_t begin, off_t end) {
  uint8_t piece[CopyPieceBytes];
  for (off_t at = begin; at < end;) {
    const off_t left = end - at;
    const size_t want = left < static_cast<off_t>(sizeof piece) ? static_cast<size_t>(left) : sizeof piece;
    const ssize_t n = pread(staging, piece, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || WriteAllAt(target, piece, static_cast<size_t>(n), at) != static_cast<size_t>(n)) return false;
    at += n;
  }
  return true;
}

// A reservation that failed half way may have grown the file; the failure's
// reason is kept.
void RestoreLength(int target, off_t oldSize) {
  const int error = errno;
  struct stat now {};
  if (fstat(target, &now) == 0 && now.st_size != oldSize) {
    if (ftruncate(target, oldSize) != 0) {
      // Nothing more can be done: the length stays as the failure left it.
    }
  }
  errno = error;
}

// Zeros written into the holes of the old file up to end claim their blocks
// without changing a byte: a hole reads as zeros.
bool FillHoles(int target, off_t end) {
  static const uint8_t Zeros[CopyPieceBytes] = {};
  for (off_t at = 0; at < end;) {
    const off_t hole = lseek(target, at, SEEK_HOLE);
    if (hole < 0) return errno == ENXIO || errno == EINVAL;  // no holes, or no way to ask
    if (hole >= end) return true;
    off_t data = lseek(target, hole, SEEK_DATA);
    if (data < 0 || data > end) data = end;  // ENXIO: a hole to the end of the file
    for (off_t zero = hole; zero < data;) {
      const off_t left = data - zero;
      const size_t want = left < static_cast<off_t>(sizeof Zeros) ? static_cast<size_t>(left) : sizeof Zeros;
      if (WriteAllAt(target, Zeros, want, zero) != want) return false;
      zero += static_cast<off_t>(want);
    }
    at = data;
  }
  return true;
}

int Allocate(int target, off_t size) {
  for (;;) {
    if (fallocate(target, 0, 0, size) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Reserves room for size bytes before any old byte changes; returns where
// the copy must still end (the part past the old end may be written already).
// Without fallocate (a file system that cannot reserve) the holes of the old
// file within the new length are filled with zeros and the part of the image
// past the old end is written first: together they claim every block the
// image needs, and a failure there only cuts the file back to its old
// length. -1 when the room is not there.
off_t Reserve(int target, int staging, off_t oldSize, off_t size) {
  if (size == 0) return 0;
  const int error = Allocate(target, size);
  if (error == 0) return size;
  if (error != EOPNOTSUPP) {
    errno = error;
    RestoreLength(target, oldSize);
    return -1;
  }
  if (!FillHoles(target, size < oldSize ? size : oldSize)) {
    RestoreLength(target, oldSize);
    return -1;
  }
  if (size <= oldSize) return size;
  if (!CopyRange(staging, target, oldSize, size)) {
    RestoreLength(target, oldSize);
    return -1;
  }
  return oldSize;
}

// How long a lock is waited for before the run says so.
constexpr long LockNoticeMilliseconds = 1000;
constexpr long LockPollMilliseconds = 10;

void SleepMilliseconds(long milliseconds) {
  timespec pause{};
  pause.tv_nsec = milliseconds * 1000000L;
  nanosleep(&pause, nullptr);
}

// True once the lock is held; false on an error other than its being taken.
bool TryLock(int target, bool& taken) {
  for (;;) {
    if (flock(target, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    taken = errno == EWOULDBLOCK;
    return false;
  }
}

}  // namespace

bool LockForWriting(int target, const char* name) {
  for (long waited = 0; waited < LockNoticeMilliseconds; waited += LockPollMilliseconds) {
    bool taken = false;
    if (TryLock(target, taken)) return true;
    if (!taken) return false;
    SleepMilliseconds(LockPollMilliseconds);
  }
  SayWaitingForLock(name);
  for (;;) {
    if (flock(target, LOCK_EX) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool CopyIntoFile(int target, int staging) {
  struct stat image {};
  struct stat old {};
  if (fstat(staging, &image) != 0 || fstat(target, &old) != 0) return false;
  const off_t size = image.st_size;
  const off_t copyEnd = Reserve(target, staging, old.st_size, size);
  if (copyEnd < 0) return false;
  if (!CopyRange(staging, target, 0, copyEnd)) return false;
  return size >= old.st_size || ftruncate(target, size) == 0;
}

}  // namespace tarvo
