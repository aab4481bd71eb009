/*
 * Reads a file through C stdio in binary mode and applies the text rules byte by byte.
 * ReadTextPiece needs a successful OpenTextFile first, and bEnded carries the end of the input
 * from one call to the next.
 */
#include "platform/text_file.h"

#include <sys/stat.h>

namespace tarvo {
namespace {

constexpr int CarriageReturn = 0x0D;
constexpr int LineFeedByte = 0x0A;
constexpr int CtrlZ = 0x1A;

// On POSIX systems fopen can open a directory for reading, so the open stream itself is checked.
int16_t IsDirectory(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

}  // namespace

int16_t OpenTextFile(TextFile& file, const char* name) {
  file.pFile = std::fopen(name, "rb");
  file.bEnded = 0;
  if (file.pFile == nullptr) return 0;
  if (IsDirectory(file.pFile)) {
    CloseTextFile(file);
    return 0;
  }
  return 1;
}

int16_t ReadTextPiece(TextFile& file, char* buffer, int16_t size) {
  if (size < 1) return 0;
  int16_t stored = 0;
  while (!file.bEnded && stored < size - 1) {
    const int c = std::getc(file.pFile);
    if (c == EOF) {
      // On this path the buffer gets no terminating zero.
      if (std::ferror(file.pFile)) return -1;
      file.bEnded = 1;
    } else if (c == CtrlZ) {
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
  if (file.pFile != nullptr) std::fclose(file.pFile);
  file.pFile = nullptr;
}

}  // namespace tarvo
