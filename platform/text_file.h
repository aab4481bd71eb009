// Reading an input file as DOS text mode delivers it: carriage returns are
// dropped and a Ctrl-Z byte ends the input.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tarvo {

struct TextFile {
  std::FILE* pFile = nullptr;
  int16_t bEnded = 0;  // a Ctrl-Z byte or the end of the file was met
};

// 1 when the file is open for reading; 0 when it cannot be opened or is a directory.
int16_t OpenTextFile(TextFile& file, const char* name);

// Reads one piece as fgets does: at most size - 1 bytes, ending early after a
// line feed, then a zero byte. Returns the bytes stored, 0 at the end of the
// input, or -1 after a read error.
int16_t ReadTextPiece(TextFile& file, char* buffer, int16_t size);

void CloseTextFile(TextFile& file);

}  // namespace tarvo
