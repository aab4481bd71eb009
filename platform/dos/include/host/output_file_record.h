// How an output file is being written on MS-DOS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// A DOS path with its terminating zero; a longer name cannot be written.
constexpr size_t OutputPathBytes = 128;
// INT 21h AH=5Ah writes the new file's name, up to 13 bytes, behind the directory.
constexpr size_t NewNameBytes = OutputPathBytes + 16;

struct OutputFile {
  int16_t nHandle = -1;
  // 1 while writing the new file szNewName that replaces szTargetName after
  // the last write; 0 while writing a device directly.
  int16_t bReplacing = 0;
  char szTargetName[OutputPathBytes] = {};
  char szNewName[NewNameBytes] = {};
};

}  // namespace tarvo
