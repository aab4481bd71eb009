// Whether two file names reach one file, however they spell it.
#pragma once

#include <cstdint>

namespace tarvo {

// 1 when both names reach the same existing file: on Linux the same device
// and inode (through any link, relative or absolute); on MS-DOS the same
// true name (drive, directory and name as DOS resolves them). 0 otherwise,
// also when either name reaches nothing.
int16_t NamesSameFile(const char* first, const char* second);

}  // namespace tarvo
