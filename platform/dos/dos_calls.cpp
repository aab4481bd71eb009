/*
 * Issues the software interrupts of DOS, the BIOS and the System Manager through inline assembly.
 * The handle calls fill a DosRegisters, pass it to CallDos and read the results from the same
 * structure; the video, keyboard, exit and System Manager calls raise their interrupts directly.
 * Far bytes go through FS, so DS and ES keep pointing at the data segment.
 */
#include "platform/dos/dos_calls.h"

namespace tarvo {

int16_t CallDos(DosRegisters& r) {
  uint16_t ax = r.ax;
  uint16_t bx = r.bx;
  uint16_t cx = r.cx;
  uint16_t dx = r.dx;
  uint16_t si = r.si;
  uint16_t di = r.di;
  bool carry = false;
  // Carry is an output operand, captured before later instructions can change the flags. The
  // memory clobber keeps buffers that DOS reads or fills in step with the compiler's view of them.
  asm volatile("int $0x21"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=@ccc"(carry)
               :
               : "memory");
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.si = si;
  r.di = di;
  return carry ? 1 : 0;
}

int16_t SeekHandle(uint16_t handle, uint16_t method, uint32_t& position) {
  DosRegisters r;
  r.ax = method;
  r.bx = handle;
  // CX and DX are still 0 here, which makes the distance 0. On failure position keeps its old
  // value.
  if (CallDos(r)) return 0;
  // DX is the high word: DX=0001h with AX=0200h gives 10200h, or 66048.
  position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
  return 1;
}

uint16_t DeviceInformation(uint16_t handle) {
  DosRegisters info;
  info.ax = DosDeviceInformation;
  info.bx = handle;
  return CallDos(info) ? 0 : info.dx;
}

bool IsDeviceHandle(uint16_t handle) { return (DeviceInformation(handle) & DosDeviceBit) != 0; }

uint16_t DataSegment() {
  uint16_t segment = 0;
  asm volatile("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// FS is free for far bytes: the compiled code uses DS, ES and SS only.
uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value = 0;
  // Widened because the address below uses a 32-bit register, whose upper half must be 0.
  const uint32_t at = offset;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(value) : "r"(segment), "r"(at) : "memory");
  return value;
}

void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  const uint32_t at = offset;
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)" : : "r"(segment), "r"(at), "q"(value) : "memory");
}

// Some BIOSes change BP in INT 10h; it is kept around the call.
uint8_t CurrentVideoMode() {
  uint16_t ax = 0x0F00;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "memory", "cc");
  // The mask drops AH and bit 7 of AL, so AL=86h comes back as mode 6.
  return static_cast<uint8_t>(ax & 0x7F);
}

void SetVideoMode(uint8_t mode) {
  uint16_t ax = mode;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "memory", "cc");
}

void ReadKeyWithoutEcho() {
  uint16_t ax = 0;
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
}

void ExitToDos(uint8_t status) {
  const uint16_t ax = static_cast<uint16_t>(0x4C00 | status);
  asm volatile("int $0x21" : : "a"(ax) : "memory");
  __builtin_unreachable();
}

// The stack at the interrupt, from SP upward: the far return address, the
// caller's DI, then the words. BP keeps SP to restore.
uint16_t CallSystemManager(uint16_t function, const uint16_t* words, uint16_t count) {
  uint16_t ax = function;
  uint32_t pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(words));
  uint32_t left = count;
  // Words are pushed from the last down: of two, words[1] goes first and words[0] ends lowest; a
  // count of 0 pushes none. The far return address is label 3, so a far return and an interrupt
  // return both arrive there. Restoring ESP from EBP then drops whatever is left of the pushed
  // data.
  asm volatile(
      "pushl %%ebp\n\t"
      "movl %%esp, %%ebp\n\t"
      "1:\n\t"
      "jecxz 2f\n\t"
      "decl %%ecx\n\t"
      "movw (%%esi,%%ecx,2), %%bx\n\t"
      "pushw %%bx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "pushw %%di\n\t"
      "pushw %%cs\n\t"
      "pushw $3f\n\t"
      "movw %%ax, %%di\n\t"
      "int $0x7e\n"
      "3:\n\t"
      "movw %%ss, %%bx\n\t"
      "movw %%bx, %%ds\n\t"
      "movw %%bx, %%es\n\t"
      "movl %%ebp, %%esp\n\t"
      "popl %%ebp"
      : "+a"(ax), "+S"(pointer), "+c"(left)
      :
      : "bx", "dx", "di", "memory", "cc");
  return ax;
}

}  // namespace tarvo
