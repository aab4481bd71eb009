// The output file: the finished image replaces a regular file only whole.
// It is written to a new file beside the target and renamed over it after the
// last write; devices, FIFOs and other non-regular files are written directly.
#pragma once

#include <cstddef>
#include <cstdint>

// The record OutputFile, as this machine writes a file.
#include "host/output_file_record.h"

namespace tarvo {

// Opens the output for binary writing. A regular target, or a name that does
// not exist yet, gets a new file in the target's directory carrying the old
// file's permission bits; where none can be made there, the target itself is
// truncated and written. Returns the handle, or -1 when nothing can be opened
// (and nothing on the disk changed).
int16_t CreateOutputFile(OutputFile& file, const char* name);

// Writes the bytes; returns how many reached the file (fewer after a failure).
uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count);

void CloseOutputFile(int16_t handle);

// After the last write: closes the new file and
// renames it over the target; a target written directly is closed. 1 on
// success; 0 after a failure, with the new file removed again.
int16_t FinishOutputFile(OutputFile& file);

// After a failed write, whose handle is closed already: removes the new file,
// or the regular file written directly. The target of a replacement is untouched.
void DiscardOutputFile(const OutputFile& file);

}  // namespace tarvo
