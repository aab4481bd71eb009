/*
 * Gathers small writes in memory and hands them to the output file in full blocks. ResetFileBuffer
 * must come first, and a last FlushFileBuffer must follow the writes, or the bytes still waiting
 * never reach the file.
 */
#include "output/file_write_buffer.h"

#include <cstring>

#include "platform/output_file.h"

namespace tarvo {
namespace {

// Checks no bounds: count must not exceed nFree.
void AppendToBuffer(FileWriteBuffer& buffer, const uint8_t* data, uint16_t count) {
  std::memcpy(buffer.byData + buffer.nUsed, data, count);
  buffer.nUsed = static_cast<int16_t>(buffer.nUsed + count);
  buffer.nFree = static_cast<uint16_t>(buffer.nFree - count);
}

}  // namespace

void ResetFileBuffer(FileWriteBuffer& buffer, int16_t handle) {
  buffer.nHandle = handle;
  buffer.nUsed = 0;
  buffer.nFree = FileWriteBufferBytes;
}

int16_t WriteFileBuffer(FileWriteBuffer& buffer, const uint8_t* data, uint16_t length) {
  // A buffer that becomes exactly full is written out at once, never left full.
  if (length < buffer.nFree) {
    AppendToBuffer(buffer, data, length);
    return 1;
  }
  // With 4000 bytes waiting and 5000 given, 96 fill the buffer, 4096 go out as a second block and
  // 808 stay waiting.
  const uint16_t first = buffer.nFree;
  AppendToBuffer(buffer, data, first);
  if (!FlushFileBuffer(buffer)) return 0;

  uint16_t done = first;
  while (done < length) {
    const uint16_t rest = static_cast<uint16_t>(length - done);
    const uint16_t piece = rest < buffer.nFree ? rest : buffer.nFree;
    AppendToBuffer(buffer, data + done, piece);
    done = static_cast<uint16_t>(done + piece);
    if (buffer.nFree == 0 && !FlushFileBuffer(buffer)) return 0;
  }
  return 1;
}

int16_t FlushFileBuffer(FileWriteBuffer& buffer) {
  if (buffer.nUsed != 0) {
    const uint16_t count = static_cast<uint16_t>(buffer.nUsed);
    if (WriteOutputFile(buffer.nHandle, buffer.byData, count) < count) {
      CloseOutputFile(buffer.nHandle);
      return 0;
    }
  }
  // An empty buffer comes straight here and succeeds without touching the file.
  buffer.nUsed = 0;
  buffer.nFree = FileWriteBufferBytes;
  return 1;
}

}  // namespace tarvo
