/*
 * Splits and joins paths purely as text, checking that the result and its closing zero fit before
 * writing them.
 */
#include "platform/linux/output_file_paths.h"

#include <cerrno>
#include <cstring>

namespace tarvo {

bool DirectoryPartOf(const char* path, char (&directory)[OutputPathBytes]) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(directory, ".");
    return true;
  }
  // For "/a" the slash is at 0, so 1 keeps the root; "/a/b" gives 2, "/a".
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = 0;
  return true;
}

bool FollowLinkText(char (&path)[OutputPathBytes], const char* target, size_t length) {
  const char* slash = std::strrchr(path, '/');
  // With path "a/b" and target "c", keep is 2 and the result "a/c".
  const size_t keep = target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  if (keep + length >= sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memmove(path + keep, target, length);
  path[keep + length] = 0;
  return true;
}

}  // namespace tarvo
