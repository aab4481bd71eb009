# VMODE.COM: exits with the current BIOS video mode (INT 10h, AH=0Fh), so a
# batch file can record it with IF ERRORLEVEL.
.code16
.text
.globl _start
_start:
  mov $0x0f, %ah
  int $0x10
  mov $0x4c, %ah
  int $0x21
