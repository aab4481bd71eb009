// The output file: created or truncated, written in binary, closed, and
// removed again after a failed write.
#pragma once

#include <cstdint>

namespace tarvo {

// What creation learnt of the file, so that a failed run removes only the
// regular file it created or truncated itself, never a device or a pipe.
struct OutputFileIdentity {
  int16_t bRegular = 0;
  uint64_t nDevice = 0;
  uint64_t nInode = 0;
};

// Opens the file for binary writing, creating it or truncating it to length 0.
// Returns the handle, or -1 when it cannot be created.
int16_t CreateOutputFile(const char* name, OutputFileIdentity& identity);

// Writes the bytes; returns how many reached the file (fewer after a failure).
uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count);

void CloseOutputFile(int16_t handle);

// Removes the file by name when it is still the regular file that creation saw.
void RemoveCreatedFile(const char* name, const OutputFileIdentity& identity);

}  // namespace tarvo
