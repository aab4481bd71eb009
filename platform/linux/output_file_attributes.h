// The properties a new file takes over from the file it replaces.
#pragma once

#include <sys/stat.h>

namespace tarvo {

// Gives newFile the owner and group, the extended attributes (ACLs among
// them) and the mode of oldFile, whose status is old. newFile starts with no
// permission at all, so it is never more open than the old file on the way.
// True when it carries all of them exactly; false when any cannot be given.
bool TakeOverAttributes(int newFile, int oldFile, const struct stat& old);

}  // namespace tarvo
