// The names that stand for a descriptor the process holds: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N.
#pragma once

namespace tarvo {

// Not a name of a held descriptor, or one open only for reading: the name is
// opened as any other.
constexpr int NoDescriptor = -2;

// The descriptor a path stands for: one of the names above exactly, or a
// number in this process's descriptor directory however the path reaches it
// (so a relative link into /proc/self/fd counts); NoDescriptor otherwise.
int DescriptorOfPath(const char* path);

// A held descriptor open for writing gets a copy (the image goes where the
// descriptor goes); a closed one gives -1, one open only for reading
// NoDescriptor.
int CopyHeldDescriptor(int held);

}  // namespace tarvo
