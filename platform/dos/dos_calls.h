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

// INT 21h functions, as AX: AH the function, AL its sub-function.
constexpr uint16_t DosWriteHandle = 0x4000;
constexpr uint16_t DosOpenForReading = 0x3D00;
constexpr uint16_t DosOpenForWriting = 0x3D01;
constexpr uint16_t DosClose = 0x3E00;
constexpr uint16_t DosRead = 0x3F00;
// DL the drive (0 the current one, 1 A:); AX sectors per cluster (FFFFh: no
// such drive), BX free clusters, CX bytes per sector.
constexpr uint16_t DosFreeSpace = 0x3600;
constexpr uint16_t DosDelete = 0x4100;
constexpr uint16_t DosSeekFromStart = 0x4200;
constexpr uint16_t DosSeekFromCurrent = 0x4201;
constexpr uint16_t DosSeekFromEnd = 0x4202;
constexpr uint16_t DosGetAttributes = 0x4300;
constexpr uint16_t DosDeviceInformation = 0x4400;
constexpr uint16_t DosSetDeviceInformation = 0x4401;
constexpr uint16_t DosRename = 0x5600;
constexpr uint16_t DosCreateNewUnique = 0x5A00;
// DS:SI the name, ES:DI (ES = DS) a 128-byte buffer for its true name.
constexpr uint16_t DosTrueName = 0x6000;
// AX=4400h: DX has this bit for a device, not a file.
constexpr uint16_t DosDeviceBit = 0x0080;
// AX=4401h: a device with this bit passes its bytes unchanged (raw mode).
constexpr uint16_t DosRawModeBit = 0x0020;
// The error code of a name that is not there.
constexpr uint16_t DosFileNotFound = 2;

// INT 21h with the registers; 1 when DOS reports a failure (carry set), the
// error code then in ax.
int16_t CallDos(DosRegisters& registers);

// The handle's device information word (INT 21h AX=4400h); 0, a file's
// word, when DOS cannot tell.
uint16_t DeviceInformation(uint16_t handle);

// Whether the handle is a device (NUL, CON, PRN ...) rather than a file.
bool IsDeviceHandle(uint16_t handle);

// INT 21h AH=42h: moves the handle's position by 0 bytes from where the
// method (AL) says; 1 when DOS took the call, with the new position.
int16_t SeekHandle(uint16_t handle, uint16_t method, uint32_t& position);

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
