// Reading an input file as DOS text mode delivers it: carriage returns are
// dropped and a Ctrl-Z byte ends the input. The file is opened once and read
// in blocks; a pipe or a device is read to its end like a file, except on
// MS-DOS, where a device (NUL, PRN, AUX, CON ...) is an empty file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

struct TextFile {
  int nHandle = -1;
  int16_t bEnded = 0;      // a Ctrl-Z byte, the end of the file or the byte limit was met
  int16_t bOverLimit = 0;  // the file holds more than nByteLimit bytes; reading stopped there
  uint32_t nByteLimit = 0;
  // 1 when nByteLimit is where the machine's memory for the text ends, below
  // the limit asked for.
  int16_t bLimitIsMemory = 0;
  uint32_t nBytesTaken = 0;  // bytes of the file consumed so far, carriage returns included
  uint8_t* pbyBlock = nullptr;  // the machine's read block, from the heap while the file is open
  size_t nBlockUsed = 0;
  size_t nBlockNext = 0;
  int16_t nErrorCode = 0;  // the machine's code for why the last open or read failed; 0 for none
};

// 1 when the file is open for reading; 0 when it cannot be opened or is a
// directory. At most byteLimit bytes of it will be read, or fewer where the
// machine bounds its input files: nByteLimit holds the bound in force, also
// when the open fails.
int16_t OpenTextFile(TextFile& file, const char* name, uint32_t byteLimit);

// The size of the open file in bytes, or -1 when it is no regular file (a
// pipe or a device, whose size is what it delivers; 0 for a device on MS-DOS).
int64_t TextFileSize(const TextFile& file);

// Reads one piece as fgets does: at most size - 1 bytes, ending early after a
// line feed, then a zero byte. Returns the bytes stored, 0 at the end of the
// input, or -1 after a read error.
int16_t ReadTextPiece(TextFile& file, char* buffer, int16_t size);

void CloseTextFile(TextFile& file);

// The system's reason for an nErrorCode in English ("No such file or
// directory"), or an empty text on a machine whose messages name no reason
// (MS-DOS).
const char* TextFileErrorText(int16_t errorCode);

}  // namespace tarvo
