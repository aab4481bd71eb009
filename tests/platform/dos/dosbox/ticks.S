# TICKS.COM: prints the BIOS tick count (the dword at 0040:006Ch, 18.2 ticks a
# second since midnight) in decimal and a line feed, so that a batch file can
# note it before and after a run of the program.
.code16
.text
.globl _start
_start:
  push %ds
  mov $0x40, %ax
  mov %ax, %ds
  movl 0x6c, %eax
  pop %ds
  mov $digits_end, %di
  movl $10, %ecx
next_digit:
  dec %di
  xorl %edx, %edx
  divl %ecx
  add $'0', %dl
  mov %dl, (%di)
  testl %eax, %eax
  jnz next_digit
  mov $digits_end + 2, %cx
  sub %di, %cx
  mov %di, %dx
  mov $1, %bx
  mov $0x40, %ah
  int $0x21
  mov $0x4c00, %ax
  int $0x21
digits:
  .space 10
digits_end:
  .byte 13, 10
