// Whether an output name reaches the file the input text was read from.
#pragma once

#include <cstdint>

// The record InputFileIdentity, as this machine tells files apart.
#include "host/input_file_record.h"

namespace tarvo {

struct TextFile;

// Takes note of the input file while it is open under name: on Linux the
// device and inode of the open descriptor, so that a name changed after the
// read does not matter; on MS-DOS the name, resolved to its true name when
// compared.
void NoteInputFile(InputFileIdentity& input, const TextFile& file, const char* name);

// 1 when name reaches the input file noted: on Linux the same device and
// inode (through any link, relative or absolute); on MS-DOS the same true
// name (drive, directory and name as DOS resolves them). 0 otherwise, also
// when no file was noted or name reaches nothing.
int16_t NameReachesInputFile(const InputFileIdentity& input, const char* name);

}  // namespace tarvo
