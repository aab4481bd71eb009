#include "platform/text_file.h"
#include "platform/text_file_source.h"

#include <cstdlib>

#include "platform/dos/dos_calls.h"
#include "platform/dos/heap.h"

namespace tarvo {
namespace {

// Bytes read from the file at a time, into a block from the heap.
constexpr uint16_t DosTextBlockBytes = 128;

// Room the heap keeps beside the source text: the read block with its
// header, the tags (100 and 10 bytes), the terminating bytes and a header.
constexpr uint32_t HeapReserveBytes = DosTextBlockBytes + 4 + 128;

// The most bytes of an input file the heap can take as source text: a DOS
// bound where the heap ends, at least 1024 bytes by the linker script.
uint32_t InputFileBytes() {
  const size_t largest = HostHeapLargestFree();
  return largest > HeapReserveBytes ? static_cast<uint32_t>(largest - HeapReserveBytes) : 0;
}

// 1 when the call succeeds, with the position DX:AX in position.
int16_t Seek(const TextFile& file, uint16_t how, uint32_t& position) {
  DosRegisters r;
  r.ax = how;
  r.bx = static_cast<uint16_t>(file.nHandle);
  if (CallDos(r)) return 0;
  position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
  return 1;
}

}  // namespace

int PeekTextFileByte(TextFile& file) {
  if (file.nBlockNext == file.nBlockUsed) {
    DosRegisters r;
    r.ax = DosRead;
    r.bx = static_cast<uint16_t>(file.nHandle);
    r.cx = DosTextBlockBytes;
    r.dx = DataOffset(file.pbyBlock);
    if (CallDos(r)) {
      file.nErrorCode = static_cast<int16_t>(r.ax);
      return TextFileReadFailed;
    }
    if (r.ax == 0) return TextFileEndOfInput;
    file.nBlockUsed = r.ax;
    file.nBlockNext = 0;
  }
  return file.pbyBlock[file.nBlockNext];
}

int16_t OpenTextFile(TextFile& file, const char* name, uint32_t byteLimit) {
  file = TextFile{};
  // A DOS-only bound: a larger file is refused like a text no symbol holds.
  file.nByteLimit = byteLimit < InputFileBytes() ? byteLimit : InputFileBytes();
  DosRegisters r;
  r.ax = DosOpenForReading;
  r.dx = DataOffset(name);
  if (CallDos(r)) {
    file.nErrorCode = static_cast<int16_t>(r.ax);
    return 0;
  }
  file.nHandle = r.ax;
  file.pbyBlock = static_cast<uint8_t*>(std::malloc(DosTextBlockBytes));
  if (file.pbyBlock == nullptr) {
    CloseTextFile(file);
    return 0;
  }
  return 1;
}

int64_t TextFileSize(const TextFile& file) {
  DosRegisters r;
  r.ax = DosDeviceInformation;
  r.bx = static_cast<uint16_t>(file.nHandle);
  if (CallDos(r) || (r.dx & DosDeviceBit) != 0) return -1;
  uint32_t size = 0;
  uint32_t start = 0;
  if (!Seek(file, DosSeekFromEnd, size) || !Seek(file, DosSeekFromStart, start)) return -1;
  return size;
}

// The DOS error codes stay numbers: this machine's messages name no reason.
const char* TextFileErrorText(int16_t) { return ""; }

void CloseTextFile(TextFile& file) {
  if (file.nHandle >= 0) {
    DosRegisters r;
    r.ax = DosClose;
    r.bx = static_cast<uint16_t>(file.nHandle);
    CallDos(r);
  }
  file.nHandle = -1;
  std::free(file.pbyBlock);
  file.pbyBlock = nullptr;
}

}  // namespace tarvo
