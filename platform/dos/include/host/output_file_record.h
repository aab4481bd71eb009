// How an output file is being written on MS-DOS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// A DOS path with its terminating zero; a longer name cannot be written.
constexpr size_t OutputPathBytes = 128;
// INT 21h AH=5Ah writes the new file's name, up to 13 bytes, behind the directory.
constexpr size_t NewNameBytes = OutputPathBytes + 16;

// How the image reaches szTargetName.
enum class OutputWay : int16_t {
  Device,   // written to the device directly
  NewFile,  // into the new file szNewName, which replaces the target after the last write
  // Over the old file itself, cut to the image's length after the last write:
  // where no second copy fits (no room, no free directory entry) and the image
  // is no longer than the old file, whose clusters then take it whole.
  InPlace,
};

struct OutputFile {
  int16_t nHandle = -1;
  OutputWay eWay = OutputWay::Device;
  char szTargetName[OutputPathBytes] = {};
  char szNewName[NewNameBytes] = {};
};

}  // namespace tarvo
