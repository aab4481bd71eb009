#include "platform/linux/output_file_in_place.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

// A reservation that failed half way may have grown the file.
void RestoreLength(int target, off_t oldSize) {
  struct stat now {};
  if (fstat(target, &now) == 0 && now.st_size != oldSize) {
    if (ftruncate(target, oldSize) != 0) {
      // Nothing more can be done: the length stays as the failure left it.
    }
  }
}

int Allocate(int target, off_t size) {
  for (;;) {
    if (fallocate(target, 0, 0, size) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Reserves room for size bytes before any old byte changes; returns where
// the copy must still end (the part past the old end may be written already).
// Without fallocate (a file system that cannot reserve) the part of the image
// past the old end is written first: it claims the room the image needs
// beyond the old blocks, and a failure there only cuts the file back to its
// old length. -1 when the room is not there.
off_t Reserve(int target, int staging, off_t oldSize, off_t size) {
  if (size == 0) return 0;
  const int error = Allocate(target, size);
  if (error == 0) return size;
  if (error != EOPNOTSUPP) {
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

}  // namespace

bool LockForWriting(int target) {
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
