#include "platform/linux/output_file_attributes.h"

#include <linux/limits.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvo {
namespace {

// The names of a file's extended attributes, each ending in a zero byte.
struct AttributeNames {
  char szNames[XATTR_LIST_MAX];
  ssize_t nBytes;
};

// False when the names cannot be read; a file system without extended
// attributes has none.
bool ListAttributes(int fd, AttributeNames& list) {
  list.nBytes = flistxattr(fd, list.szNames, sizeof list.szNames);
  if (list.nBytes >= 0) return true;
  if (errno == ENOTSUP) {
    list.nBytes = 0;
    return true;
  }
  return false;
}

bool Contains(const AttributeNames& list, const char* name) {
  for (ssize_t at = 0; at < list.nBytes; at += static_cast<ssize_t>(std::strlen(list.szNames + at)) + 1) {
    if (std::strcmp(list.szNames + at, name) == 0) return true;
  }
  return false;
}

// The largest lists and value the system has, 192 KiB in all: from the heap,
// not the stack.
struct AttributeBuffers {
  AttributeNames oldNames;
  AttributeNames newNames;
  char value[XATTR_SIZE_MAX];
};

// What the new file got from its directory (a default ACL) and the old one
// lacks goes; then every attribute of the old file is copied.
bool CopyAttributesWith(AttributeBuffers& buffers, int newFile, int oldFile) {
  AttributeNames& oldNames = buffers.oldNames;
  AttributeNames& newNames = buffers.newNames;
  if (!ListAttributes(oldFile, oldNames) || !ListAttributes(newFile, newNames)) return false;
  for (ssize_t at = 0; at < newNames.nBytes; at += static_cast<ssize_t>(std::strlen(newNames.szNames + at)) + 1) {
    const char* name = newNames.szNames + at;
    if (!Contains(oldNames, name) && fremovexattr(newFile, name) != 0) return false;
  }
  char* value = buffers.value;
  for (ssize_t at = 0; at < oldNames.nBytes; at += static_cast<ssize_t>(std::strlen(oldNames.szNames + at)) + 1) {
    const char* name = oldNames.szNames + at;
    const ssize_t length = fgetxattr(oldFile, name, value, sizeof buffers.value);
    if (length < 0 || fsetxattr(newFile, name, value, static_cast<size_t>(length), 0) != 0) return false;
  }
  return true;
}

// The bytes of a file's list of names; 0 on a file system without extended
// attributes, -1 when the list cannot be read.
ssize_t AttributeListBytes(int fd) {
  const ssize_t bytes = flistxattr(fd, nullptr, 0);
  return bytes < 0 && errno == ENOTSUP ? 0 : bytes;
}

bool CopyAttributes(int newFile, int oldFile) {
  const ssize_t oldBytes = AttributeListBytes(oldFile);
  const ssize_t newBytes = AttributeListBytes(newFile);
  if (oldBytes < 0 || newBytes < 0) return false;
  // Nothing to copy and nothing to take away: no buffers are needed.
  if (oldBytes == 0 && newBytes == 0) return true;
  auto* buffers = static_cast<AttributeBuffers*>(std::malloc(sizeof(AttributeBuffers)));
  if (buffers == nullptr) return false;
  const bool copied = CopyAttributesWith(*buffers, newFile, oldFile);
  std::free(buffers);
  return copied;
}

}  // namespace

bool TakeOverAttributes(int newFile, int oldFile, const struct stat& old) {
  // The owner first: a change of owner clears the set-user-ID and set-group-ID
  // bits and file capabilities, which come after it.
  if (fchown(newFile, old.st_uid, old.st_gid) != 0) return false;
  if (!CopyAttributes(newFile, oldFile)) return false;
  const mode_t mode = static_cast<mode_t>(old.st_mode & 07777);
  if (fchmod(newFile, mode) != 0) return false;
  // The system may drop what it does not allow (a set-group-ID bit for a
  // group the user is not in) without an error.
  struct stat made {};
  return fstat(newFile, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & 07777) == mode;
}

}  // namespace tarvo
