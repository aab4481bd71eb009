/*
 * Reads a file through a heap block, handing out one byte at a time. Opening puts a descriptor and
 * a block into the record, peeking refills the block once it is used up, and closing releases
 * both. A failed open or read leaves the system's error number in the record.
 */
#include "platform/text_file.h"
#include "platform/text_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvo {
namespace {

// Bytes read from the file at a time, into a block from the heap.
constexpr size_t TextFileBlockBytes = 65536;

// Closes the file opened so far; the error code tells why. Returns 0.
int16_t FailOpen(TextFile& file, int errorCode) {
  CloseTextFile(file);
  // Set after the close, from the parameter, because close may change errno.
  file.nErrorCode = static_cast<int16_t>(errorCode);
  return 0;
}

}  // namespace

int PeekTextFileByte(TextFile& file) {
  // Peeking does not move on: until nBlockNext is advanced, the same byte comes back.
  if (file.nBlockNext == file.nBlockUsed) {
    ssize_t n = 0;
    do {
      n = read(file.nHandle, file.pbyBlock, TextFileBlockBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      file.nErrorCode = static_cast<int16_t>(errno);
      return TextFileReadFailed;
    }
    if (n == 0) return TextFileEndOfInput;
    file.nBlockUsed = static_cast<size_t>(n);
    file.nBlockNext = 0;
  }
  return file.pbyBlock[file.nBlockNext];
}

int16_t OpenTextFile(TextFile& file, const char* name, uint32_t byteLimit) {
  file = TextFile{};
  file.nByteLimit = byteLimit;
  file.nHandle = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (file.nHandle < 0) {
    file.nErrorCode = static_cast<int16_t>(errno);
    return 0;
  }
  struct stat info {};
  if (fstat(file.nHandle, &info) != 0) return FailOpen(file, errno);
  // A directory opens for reading without an error; only the first read would fail.
  if (S_ISDIR(info.st_mode)) return FailOpen(file, EISDIR);
  file.pbyBlock = static_cast<uint8_t*>(std::malloc(TextFileBlockBytes));
  if (file.pbyBlock == nullptr) return FailOpen(file, ENOMEM);
  return 1;
}

int64_t TextFileSize(const TextFile& file) {
  struct stat info {};
  // Pipes and devices have no st_size that tells how much can be read.
  if (fstat(file.nHandle, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

const char* TextFileErrorText(int16_t errorCode) { return std::strerror(errorCode); }

void CloseTextFile(TextFile& file) {
  if (file.nHandle >= 0) close(file.nHandle);
  // With -1 and null stored, a second close does nothing.
  file.nHandle = -1;
  std::free(file.pbyBlock);
  file.pbyBlock = nullptr;
}

}  // namespace tarvo
