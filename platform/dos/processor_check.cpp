// The first code of the program on MS-DOS, in 8086 instructions only: every
// other instruction of TARVO.EXE may need a 386. On an 8086 or 80186 the
// FLAGS bits 12-15 always read as 1; on an 80286 in real mode they always
// read as 0. Only a 386 or later keeps what POPF gives them. Any other
// processor gets the message of processor_message.txt (code page 932, made by
// the build) on standard output and exit status 4; a 386 goes on to DosStart
// with FLAGS as DOS left them.
#include "platform/dos/processor_message.h"

asm(".section .processor_check, \"ax\", @progbits\n"
    ".code16\n"
    ".globl DosProcessorCheck\n"
    "DosProcessorCheck:\n"
    "  pushfw\n"
    // Bits 12-15 cleared: an 8086 or 80186 sets them all again.
    "  pushfw\n"
    "  popw %ax\n"
    "  andw $0x0FFF, %ax\n"
    "  pushw %ax\n"
    "  popfw\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  andw $0xF000, %ax\n"
    "  cmpw $0xF000, %ax\n"
    "  je .Lprocessor_too_old\n"
    // Bits 12-14 set: an 80286 in real mode clears them.
    "  pushfw\n"
    "  popw %ax\n"
    "  orw $0x7000, %ax\n"
    "  pushw %ax\n"
    "  popfw\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  testw $0x7000, %ax\n"
    "  jz .Lprocessor_too_old\n"
    "  popfw\n"
    "  jmp DosStart\n"
    ".Lprocessor_too_old:\n"
    "  popfw\n"
    // INT 21h AH=40h: the message, from the code segment, to handle 1.
    "  pushw %cs\n"
    "  popw %ds\n"
    "  movw $.Lprocessor_message, %dx\n"
    "  movw $" PROCESSOR_MESSAGE_LENGTH ", %cx\n"
    "  movw $1, %bx\n"
    "  movb $0x40, %ah\n"
    "  int $0x21\n"
    // INT 21h AH=4Ch: the end, exit status 4.
    "  movw $0x4C04, %ax\n"
    "  int $0x21\n"
    ".Lprocessor_message:\n"
    "  " PROCESSOR_MESSAGE_BYTES
    ".code16gcc\n"
    ".text\n");
