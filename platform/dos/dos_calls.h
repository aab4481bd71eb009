// The MS-DOS and BIOS services the DOS host uses, and bytes outside the data
// segment. Only platform/dos includes this.
#pragma once

#include <cstdint>

namespace tarvo {

// The registers a DOS call takes and gives back.
struct DosRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
};

// INT 21h with the registers; 1 when DOS reports a failure (carry set), the
// error code then in ax.
int16_t CallDos(DosRegisters& registers);

// The 16-bit offset of an object of the data segment, as DOS calls take it.
inline uint16_t DataOffset(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// The data segment (DS = ES = SS).
uint16_t DataSegment();

uint8_t ReadFarByte(uint16_t segment, uint16_t offset);
void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value);

// BIOS INT 10h: the current video mode, and setting one.
uint8_t CurrentVideoMode();
void SetVideoMode(uint8_t mode);

// BIOS INT 16h: waits for a key and takes it from the keyboard buffer.
void ReadKeyWithoutEcho();

// INT 21h AH=4Ch: ends the program with the exit status.
[[noreturn]] void ExitToDos(uint8_t status);

// INT 7Eh with the function code in AX and DI and the argument words on the
// stack above a far return address and the caller's DI, the first word
// lowest; the result is the AX the service leaves. DS and ES are reloaded
// from SS afterwards.
uint16_t CallSystemManager(uint16_t function, const uint16_t* words, uint16_t count);

}  // namespace tarvo
