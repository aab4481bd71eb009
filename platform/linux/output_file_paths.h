// Paths of the output file taken apart and joined as text, the way the
// kernel reads them.
#pragma once

#include <cstddef>

#include "host/output_file_record.h"

namespace tarvo {

// The directory part of path ("." for a bare name, "/" for a name directly
// under the root); false when it does not fit.
bool DirectoryPartOf(const char* path, char (&directory)[OutputPathBytes]);

// The path a symbolic link at path leads to when its text is target (of
// length bytes): a relative target is read from the link's directory.
// False with errno ENAMETOOLONG when the result does not fit.
bool FollowLinkText(char (&path)[OutputPathBytes], const char* target, size_t length);

}  // namespace tarvo
