// The names that stand for a descriptor the process holds: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N.
#pragma once

namespace tarvo {

// Not a name of a held descriptor, or one open only for reading: the name is
// opened as any other.
constexpr int NoDescriptor = -2;

// A name that stands for a descriptor open for writing gets a copy of it
// (the image goes where the descriptor goes); a closed one gives -1.
int CopyHeldDescriptor(const char* name);

}  // namespace tarvo
