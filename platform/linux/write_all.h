// Writes that go on until every byte is written or the system refuses one.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tarvo {

// Writes count bytes to fd, again after an interrupted call; stops at an
// error or at a write that takes nothing. Returns the bytes written.
size_t WriteAll(int fd, const void* bytes, size_t count);

// The same at offset at of the file, which keeps its own position.
size_t WriteAllAt(int fd, const void* bytes, size_t count, off_t at);

}  // namespace tarvo
