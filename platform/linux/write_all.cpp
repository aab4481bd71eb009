/*
 * Repeats write and pwrite until the whole count is out, since one call may take only part of it.
 */
#include "platform/linux/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarvo {

size_t WriteAll(int fd, const void* bytes, size_t count) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t WriteAllAt(int fd, const void* bytes, size_t count, off_t at) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    // The offset advances with done: if 30 bytes went out at offset 100, the next call writes at
    // 130.
    const ssize_t n = pwrite(fd, data + done, count - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace tarvo
