// Writing a complete image into an existing file in place, so that a failure
// the system reports in advance leaves the old file exactly as it was.
#pragma once

namespace tarvo {

// Waits for the exclusive advisory lock that every in-place writer of the
// file takes, so that two runs never interleave; after a second of waiting
// one line on standard error names the file (name) and says why the run
// waits. False when it cannot be taken.
bool LockForWriting(int target, const char* name);

// Copies the bytes of staging (read from its start) into target: every block
// of the new length, holes included, is claimed first, then the image is written from the start and the
// file cut to its length. False on a failure; when the reservation failed
// (no room, a quota, a file size limit) target is as it was.
bool CopyIntoFile(int target, int staging);

}  // namespace tarvo
