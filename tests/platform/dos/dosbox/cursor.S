# CURSOR.COM: exits with the cursor's column on page 0 (INT 10h, AH=03h), so a
# batch file can record with IF ERRORLEVEL whether the last program's text
# left its line open.
.code16
.text
.globl _start
_start:
  mov $0x03, %ah
  xor %bh, %bh
  int $0x10
  mov %dl, %al
  mov $0x4c, %ah
  int $0x21
