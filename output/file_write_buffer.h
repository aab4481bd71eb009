// A 4096-byte buffer in front of an output file: every write to the file but
// the last carries exactly 4096 bytes.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr uint16_t FileWriteBufferBytes = 4096;

struct FileWriteBuffer {
  int16_t nUsed = 0;                        // bytes waiting in byData
  uint16_t nFree = FileWriteBufferBytes;    // always FileWriteBufferBytes - nUsed
  int16_t nHandle = -1;
  uint8_t byData[FileWriteBufferBytes];     // only the nUsed bytes written are read
};

// Attaches the buffer to the handle and empties it.
void ResetFileBuffer(FileWriteBuffer& buffer, int16_t handle);

// Appends the bytes; 1, or 0 when writing to the file failed (the handle is then closed).
int16_t WriteFileBuffer(FileWriteBuffer& buffer, const uint8_t* data, uint16_t length);

// Writes the waiting bytes; 1, or 0 after a short write (the handle is then closed).
int16_t FlushFileBuffer(FileWriteBuffer& buffer);

}  // namespace tarvo
