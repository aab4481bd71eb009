#include "platform/linux/output_file_names.h"
#include "platform/linux/output_file_names_internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/linux/output_file_paths.h"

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

// The number the digits spell, or NoDescriptor for anything else.
int NumberOf(const char* digits) {
  if (*digits == 0) return NoDescriptor;
  long number = 0;
  for (const char* digit = digits; *digit != 0; ++digit) {
    if (*digit < '0' || *digit > '9' || number > INT_MAX / 10) return NoDescriptor;
    number = number * 10 + (*digit - '0');
  }
  return number <= INT_MAX ? static_cast<int>(number) : NoDescriptor;
}

// A number in the directory of this process's descriptors, however the path
// reaches it (a relative link to ../proc/self/fd/3, a link to /dev/fd).
int DescriptorInDescriptorDirectory(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const int number = NumberOf(slash == nullptr ? path : slash + 1);
  if (number == NoDescriptor) return NoDescriptor;
  char directory[OutputPathBytes];
  if (!DirectoryPartOf(path, directory)) return NoDescriptor;
  struct stat named {};
  struct stat own {};
  if (stat(directory, &named) != 0 || stat("/proc/self/fd", &own) != 0) return NoDescriptor;
  return named.st_dev == own.st_dev && named.st_ino == own.st_ino ? number : NoDescriptor;
}

}  // namespace

int DescriptorOfName(const char* name) {
  for (const DescriptorName& known : DescriptorNames) {
    const size_t length = std::strlen(known.szName);
    if (std::strncmp(name, known.szName, length) != 0) continue;
    const char* rest = name + length;
    if (known.nDescriptor >= 0) return *rest == 0 ? known.nDescriptor : NoDescriptor;
    return NumberOf(rest);
  }
  return NoDescriptor;
}

int DescriptorOfPath(const char* path) {
  const int named = DescriptorOfName(path);
  return named != NoDescriptor ? named : DescriptorInDescriptorDirectory(path);
}

// The copy writes at the descriptor's offset, appending when it appends. A
// closed descriptor is refused because whatever this process opens next could
// take its number, and the image would be copied into itself.
int CopyHeldDescriptor(int held) {
  const int flags = fcntl(held, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) return NoDescriptor;
  return fcntl(held, F_DUPFD_CLOEXEC, 3);
}

}  // namespace tarvo
