// How an output file is being written on this machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The longest path the system opens, its terminating zero included; a longer
// name cannot be written.
constexpr size_t OutputPathBytes = 4096;

// How an output file is being written.
struct OutputFile {
  int16_t nHandle = -1;
  // 1 while writing a new file (szNewName) that a rename puts in place of
  // szTargetName; 0 while writing the target itself.
  int16_t bReplacing = 0;
  // The target as it was opened directly: a regular file, removed by name
  // after a failure only while it is still the file that was opened.
  int16_t bRegular = 0;
  uint64_t nDevice = 0;
  uint64_t nInode = 0;
  char szTargetName[OutputPathBytes] = {};  // the name with its symbolic links followed
  char szNewName[OutputPathBytes] = {};
};

}  // namespace tarvo
