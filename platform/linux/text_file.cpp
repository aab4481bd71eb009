#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarvo {
namespace {

constexpr int CarriageReturn = 0x0D;
constexpr int LineFeedByte = 0x0A;
constexpr int CtrlZ = 0x1A;
constexpr int EndOfInput = -1;
constexpr int ReadFailed = -2;

// The next byte of the file without consuming it, reading a new block when
// the last one is used up; EndOfInput or ReadFailed when there is none.
int PeekByte(TextFile& file) {
  if (file.nBlockNext == file.nBlockUsed) {
    ssize_t n = 0;
    do {
      n = read(file.nHandle, file.pbyBlock, TextFileBlockBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return ReadFailed;
    if (n == 0) return EndOfInput;
    file.nBlockUsed = static_cast<size_t>(n);
    file.nBlockNext = 0;
  }
  return file.pbyBlock[file.nBlockNext];
}

}  // namespace

int16_t OpenTextFile(TextFile& file, const char* name, uint32_t byteLimit) {
  file = TextFile{};
  file.nByteLimit = byteLimit;
  file.nHandle = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (file.nHandle < 0) return 0;
  struct stat info {};
  if (fstat(file.nHandle, &info) != 0 || S_ISDIR(info.st_mode)) {
    CloseTextFile(file);
    return 0;
  }
  file.pbyBlock = static_cast<uint8_t*>(std::malloc(TextFileBlockBytes));
  if (file.pbyBlock == nullptr) {
    CloseTextFile(file);
    return 0;
  }
  return 1;
}

int64_t TextFileSize(const TextFile& file) {
  struct stat info {};
  if (fstat(file.nHandle, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

int16_t ReadTextPiece(TextFile& file, char* buffer, int16_t size) {
  if (size < 1) return 0;
  int16_t stored = 0;
  while (!file.bEnded && stored < size - 1) {
    const int c = PeekByte(file);
    if (c == ReadFailed) return -1;
    if (c == EndOfInput || file.nBytesTaken == file.nByteLimit) {
      file.bOverLimit = c == EndOfInput ? 0 : 1;
      file.bEnded = 1;
      break;
    }
    ++file.nBlockNext;
    ++file.nBytesTaken;
    if (c == CtrlZ) {
      file.bEnded = 1;
    } else if (c != CarriageReturn) {
      buffer[stored++] = static_cast<char>(c);
      if (c == LineFeedByte) break;
    }
  }
  buffer[stored] = 0;
  return stored;
}

void CloseTextFile(TextFile& file) {
  if (file.nHandle >= 0) close(file.nHandle);
  file.nHandle = -1;
  std::free(file.pbyBlock);
  file.pbyBlock = nullptr;
}

}  // namespace tarvo
