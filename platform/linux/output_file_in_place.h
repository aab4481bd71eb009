// Writing a complete image into an existing file in place, so that a failure
// the system reports in advance leaves the old file exactly as it was.
#pragma once

namespace tarvo {

// Waits for the advisory lock that every in-place writer of the file takes,
// so that two runs never interleave. False when it cannot be taken.
bool LockForWriting(int target);

// Copies the bytes of staging (read from its start) into target: the whole
// size is reserved first, then the image is written from the start and the
// file cut to its length. False on a failure; when the reservation failed
// (no room, a quota, a file size limit) target is as it was.
bool CopyIntoFile(int target, int staging);

}  // namespace tarvo
