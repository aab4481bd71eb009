#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace tarvo {
namespace {

// A pipe whose reader went away makes the write fail instead of ending the program.
void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

// Opening does not wait for a reader of a FIFO; writing then blocks as usual.
int OpenForWriting(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int16_t CreateOutputFile(const char* name, OutputFileIdentity& identity) {
  identity = OutputFileIdentity{};
  const int fd = OpenForWriting(name);
  if (fd < 0) return -1;
  if (fd > INT16_MAX) {
    close(fd);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0) {
    identity.bRegular = S_ISREG(info.st_mode) ? 1 : 0;
    identity.nDevice = static_cast<uint64_t>(info.st_dev);
    identity.nInode = static_cast<uint64_t>(info.st_ino);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) IgnoreBrokenPipe();
  }
  return static_cast<int16_t>(fd);
}

uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  uint16_t written = 0;
  while (written < count) {
    const ssize_t n = write(handle, data + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written = static_cast<uint16_t>(written + n);
  }
  return written;
}

void CloseOutputFile(int16_t handle) { close(handle); }

void RemoveCreatedFile(const char* name, const OutputFileIdentity& identity) {
  if (!identity.bRegular) return;
  struct stat info {};
  if (lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (static_cast<uint64_t>(info.st_dev) != identity.nDevice ||
      static_cast<uint64_t>(info.st_ino) != identity.nInode) {
    return;
  }
  unlink(name);
}

}  // namespace tarvo
