#include "platform/linux/output_file_names.h"
#include "platform/linux/output_file_names_internal.h"

#include <fcntl.h>

#include <climits>
#include <cstring>

namespace tarvo {
namespace {

// The names of descriptors the process holds: /dev/stdout is descriptor 1.
struct DescriptorName {
  const char* szName;
  int nDescriptor;  // -1: the number follows the name
};
constexpr DescriptorName DescriptorNames[] = {
    {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/", -1}, {"/proc/self/fd/", -1},
};

}  // namespace

int DescriptorOfName(const char* name) {
  for (const DescriptorName& known : DescriptorNames) {
    const size_t length = std::strlen(known.szName);
    if (std::strncmp(name, known.szName, length) != 0) continue;
    const char* rest = name + length;
    if (known.nDescriptor >= 0) return *rest == 0 ? known.nDescriptor : NoDescriptor;
    long number = 0;
    for (const char* digit = rest; *digit != 0; ++digit) {
      if (*digit < '0' || *digit > '9' || number > INT_MAX / 10) return NoDescriptor;
      number = number * 10 + (*digit - '0');
    }
    return *rest != 0 && number <= INT_MAX ? static_cast<int>(number) : NoDescriptor;
  }
  return NoDescriptor;
}

// The copy writes at the descriptor's offset, appending when it appends. A
// closed descriptor is refused because whatever this process opens next could
// take its number, and the image would be copied into itself.
int CopyHeldDescriptor(const char* name) {
  const int held = DescriptorOfName(name);
  if (held < 0) return NoDescriptor;
  const int flags = fcntl(held, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) return NoDescriptor;
  return fcntl(held, F_DUPFD_CLOEXEC, 3);
}

}  // namespace tarvo
