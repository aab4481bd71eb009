// What a name of the output file leads to: the directory it lies in, the end
// of its chain of symbolic links, and whether it still names the file the
// run remembers.
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include "host/output_file_record.h"

namespace tarvo {

// Opens the directory the name lies in and points base at the name's last
// part; -1 when the name ends in a slash or its directory cannot be opened.
int OpenDirectoryOf(const char* name, const char*& base);

// A directory whose names cannot be taken away again (append-only or
// immutable): a temporary name linked there would stay for ever.
bool DirectoryKeepsItsNames(int directory);

// Follows the chain of symbolic links that starts at name to the missing name
// at its end, opens that name's directory and copies the name's last part
// into end. -1 with errno EEXIST when the chain now ends in an existing name,
// or with the system's error when it cannot be followed.
int OpenDirectoryOfLinkEnd(const char* name, char (&end)[NAME_MAX + 1]);

bool SameFile(const struct stat& a, const struct stat& b);

// Remembers the file as the one the name must still name.
void Remember(OutputFile& file, const struct stat& info);

// True while the name in the directory is still the file remembered.
bool NameIsTheFile(const OutputFile& file);

// An existing name (a file, a link, a device...) opened as the record's
// header says, without cutting it; a regular file without its owner's write
// bit refused with EACCES. Returns the descriptor with old its status, or -1.
int OpenExistingTarget(const char* name, struct stat& old);

}  // namespace tarvo
