#include "platform/text_file.h"
#include "platform/text_file_source.h"

#include <cstdlib>

#include "platform/dos/dos_calls.h"
#include "platform/dos/heap.h"

// Room the heap keeps beside the body of an input file: the read block with
// its header, and the text block's header, tags, zero byte and rounding. Set
// by the linker script, which checks the heap against it.
extern "C" uint8_t __input_file_heap_reserve[];

namespace tarvo {
namespace {

// Bytes read from the file at a time, into a block from the heap.
constexpr uint16_t DosTextBlockBytes = 128;

uint32_t HeapReserveBytes() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__input_file_heap_reserve)); }

// The most bytes of an input file the heap can take as source text: a DOS
// bound where the heap and the room lent to it end, at least 8192 bytes by
// the linker script.
uint32_t InputFileBytes() {
  const size_t largest = HostHeapLargestFree();
  const uint32_t reserve = HeapReserveBytes();
  return largest > reserve ? static_cast<uint32_t>(largest - reserve) : 0;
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
  // A DOS-only bound: the heap holds no larger file.
  const uint32_t room = InputFileBytes();
  file.nByteLimit = byteLimit < room ? byteLimit : room;
  file.bLimitIsMemory = room < byteLimit ? 1 : 0;
  DosRegisters r;
  r.ax = DosOpenForReading;
  r.dx = DataOffset(name);
  if (CallDos(r)) {
    file.nErrorCode = static_cast<int16_t>(r.ax);
    return 0;
  }
  file.nHandle = r.ax;
  // A device (NUL, PRN, AUX, CON ...) holds no text: it has size 0 and is
  // never read, whatever its driver would deliver.
  if (IsDeviceHandle(r.ax)) file.bEnded = 1;
  file.pbyBlock = static_cast<uint8_t*>(std::malloc(DosTextBlockBytes));
  if (file.pbyBlock == nullptr) {
    CloseTextFile(file);
    return 0;
  }
  return 1;
}

int64_t TextFileSize(const TextFile& file) {
  const uint16_t handle = static_cast<uint16_t>(file.nHandle);
  if (IsDeviceHandle(handle)) return 0;
  uint32_t size = 0;
  uint32_t start = 0;
  if (!SeekHandle(handle, DosSeekFromEnd, size) || !SeekHandle(handle, DosSeekFromStart, start)) return -1;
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
