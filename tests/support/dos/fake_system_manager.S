# A stand-in HP 200LX System Manager for runs of TARVO.EXE in DOSBox, whose
# interrupt vector 7Eh is empty: a TSR that serves INT 7Eh with the clipboard
# functions and two representations, told apart by the first letter of the
# name: "TEXT" (Hello System Manager) and
# "GLEDBIN" (line one, CR LF, line two). It reads the arguments where the
# gateway leaves them (above the interrupt frame, the far return address and
# the caller's DI), checks that DI carries the function code like AX, and
# returns with DS changed, which the gateway must undo. Run FAKESM.COM once
# in the batch before the /IB and /IG cases. Assembled with:
#   as --32 -o fakesm.o fake_system_manager.S
#   ld -m elf_i386 -Ttext 0x100 --oformat binary -e _start -o FAKESM.COM fakesm.o
.intel_syntax noprefix
.code16
.text
.globl _start
_start:
  jmp install

handler:
  push bp
  mov bp, sp
  # [bp+2] IP, [bp+4] CS, [bp+6] FLAGS, [bp+8] far return, [bp+12] DI word, [bp+14] arguments
  cmp ax, di
  jne fail
  cmp ax, 0x4701
  je okay
  cmp ax, 0x4702
  je okay
  cmp ax, 0x4708
  je find
  cmp ax, 0x470A
  je read
fail:
  mov ax, 1
  jmp done
okay:
  xor ax, ax
  jmp done
find:
  push si
  push cx
  push es
  lds si, [bp+14]
  cmp byte ptr [si], 'T'
  je find_text
  cmp byte ptr [si], 'G'
  je find_gled
  pop es
  pop cx
  pop si
  jmp fail
find_text:
  mov cx, 1
  mov ax, text_end - text_data
  jmp found
find_gled:
  mov cx, 2
  mov ax, gled_end - gled_data
found:
  les si, [bp+18]
  mov es:[si], cx
  les si, [bp+22]
  mov es:[si], ax
  pop es
  pop cx
  pop si
  xor ax, ax
  jmp done
read:
  push si
  push di
  push cx
  push es
  mov si, offset text_data
  cmp word ptr [bp+14], 1
  je copy
  mov si, offset gled_data
copy:
  les di, [bp+18]
  mov cx, [bp+22]
  push cs
  pop ds
  cld
  rep movsb
  pop es
  pop cx
  pop di
  pop si
  xor ax, ax
done:
  # The service may leave DS changed; the gateway must reload it.
  push cs
  pop ds
  mov dx, 0x1234
  pop bp
  iret

text_data: .ascii "Hello System Manager"
text_end:
gled_data: .ascii "line one\r\nline two"
gled_end:

install:
  mov ax, 0x257E
  mov dx, offset handler
  int 0x21
  mov dx, (install - _start + 0x100 + 15) / 16
  mov ax, 0x3100
  int 0x21
