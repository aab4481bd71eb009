// The start of the program on MS-DOS, entered from the processor check
// (processor_check.cpp) on a 386 with DS and ES at the PSP, as DOS left them;
// the data segment lies right after the code (its paragraph is
// __data_paragraph above CS). The start sets DS = ES = SS to it, the stack at
// its top, zeroes .bss, splits the command tail and runs main; its result is
// the exit status.
#include <cstdint>

#include "platform/dos/command_tail.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/video_mode.h"

asm(".section .start, \"ax\", @progbits\n"
    ".globl DosStart\n"
    "DosStart:\n"
    "  cli\n"
    "  movw %cs, %ax\n"
    "  addw $__data_paragraph, %ax\n"
    "  movw %ax, %ss\n"
    "  movl $__stack_top, %esp\n"
    "  sti\n"
    "  movw %ds, %bx\n"
    "  movw %ax, %ds\n"
    "  movw %ax, %es\n"
    "  cld\n"
    "  movl $__bss_start, %edi\n"
    "  movl $__bss_end, %ecx\n"
    "  subl %edi, %ecx\n"
    "  xorl %eax, %eax\n"
    "  rep stosb\n"
    "  xorl %ebp, %ebp\n"
    "  movzwl %bx, %eax\n"
    "  pushl %eax\n"
    "  calll DosMain\n"
    "  .text\n");

// main, named by its symbol: C++ does not let the program call main itself.
int ProgramMain(int argc, char** argv) asm("main");

namespace {

constexpr uint16_t TailLengthOffset = 0x80;
constexpr uint16_t TailOffset = 0x81;
char ProgramName[] = "TARVO";

}  // namespace

extern "C" [[noreturn]] void DosMain(uint32_t pspSegment) {
  using namespace tarvo;
  const uint16_t psp = static_cast<uint16_t>(pspSegment);
  // The tail and the argument vector live as long as main runs.
  char tail[CommandTailBytes + 1];
  uint8_t length = ReadFarByte(psp, TailLengthOffset);
  if (length > CommandTailBytes - 1) length = CommandTailBytes - 1;
  for (uint16_t i = 0; i < length; ++i) tail[i] = static_cast<char>(ReadFarByte(psp, static_cast<uint16_t>(TailOffset + i)));
  char* argv[MaxTailArguments + 2];
  argv[0] = ProgramName;
  const int16_t count = SplitCommandTail(tail, length, argv + 1, MaxTailArguments);
  argv[count + 1] = nullptr;
  const int status = ProgramMain(count + 1, argv);
  RestoreStartVideoMode();
  ExitToDos(static_cast<uint8_t>(status));
}
