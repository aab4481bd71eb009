# A stand-in HP 200LX System Manager for runs of TARVO.EXE in DOSBox, whose
# interrupt vector 7Eh is empty: a TSR that serves INT 7Eh with the clipboard
# functions, the clipboard held in files of the current directory:
#   <name>.REP  the representation <name> ("TEXT", "GLEDBIN"), its bytes as
#               they are; a name without its file is not found ("index NG")
#   SMOPEN.NG   while it exists, the open call fails
# It reads the arguments where the gateway leaves them (above the interrupt
# frame, the far return address and the caller's DI) and answers a call that
# breaks the contract as a failure: DI not carrying the function code like
# AX, a read with another index than the lookup gave or a nonzero second
# word. It returns with DS changed, which the gateway must undo, and DX
# changed. Run FAKESM.COM once before the /IB and /IG runs. Assembled with:
#   as --32 -o fakesm.o system_manager_stand_in.S
#   ld -m elf_i386 -Ttext 0x100 -e _start -o fakesm.elf fakesm.o
#   objcopy -O binary fakesm.elf FAKESM.COM
.intel_syntax noprefix
.code16
.text
.globl _start
_start:
  jmp install

# The index the lookup hands out; the read must bring it back.
.set INDEX, 0x4B37
.set NAME_LETTERS, 8

handler:
  push bp
  mov bp, sp
  # [bp+2] IP, [bp+4] CS, [bp+6] FLAGS, [bp+8] far return, [bp+12] DI word,
  # [bp+14] the arguments
  push bx
  push cx
  push si
  push di
  push es
  cld
  cmp ax, di
  jne fail
  cmp ax, 0x4701
  je open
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

open:
  push cs
  pop ds
  mov dx, offset refuse_name
  mov ax, 0x4300
  int 0x21
  jc okay
  # Any nonzero value is a failed open.
  mov ax, 5
  jmp done

# The file name: the representation name (at most NAME_LETTERS letters) and .REP
find:
  push cs
  pop es
  mov di, offset file_name
  lds si, [bp+14]
  mov cx, NAME_LETTERS
copy_name:
  lodsb
  or al, al
  jz name_copied
  stosb
  loop copy_name
name_copied:
  mov si, offset rep_suffix
  push cs
  pop ds
  mov cx, rep_suffix_end - rep_suffix
  rep movsb
  mov dx, offset file_name
  mov ax, 0x3D00
  int 0x21
  jc not_found
  mov bx, ax
  xor cx, cx
  xor dx, dx
  mov ax, 0x4202
  int 0x21
  # A file past 64 KB reports the largest length a word holds.
  or dx, dx
  jz length_known
  mov ax, 0xFFFF
length_known:
  mov cx, ax
  mov ah, 0x3E
  int 0x21
  les di, [bp+18]
  mov word ptr es:[di], INDEX
  les di, [bp+22]
  mov es:[di], cx
  xor ax, ax
  jmp done
not_found:
  mov ax, 2
  jmp done

read:
  cmp word ptr [bp+14], INDEX
  jne fail
  cmp word ptr [bp+16], 0
  jne fail
  push cs
  pop ds
  mov dx, offset file_name
  mov ax, 0x3D00
  int 0x21
  jc fail
  mov bx, ax
  mov cx, [bp+22]
  lds dx, [bp+18]
  mov ah, 0x3F
  int 0x21
  mov ah, 0x3E
  int 0x21
  xor ax, ax

done:
  pop es
  pop di
  pop si
  pop cx
  pop bx
  # The service may leave DS changed; the gateway must reload it.
  push cs
  pop ds
  mov dx, 0x1234
  pop bp
  iret

refuse_name: .asciz "SMOPEN.NG"
rep_suffix: .asciz ".REP"
rep_suffix_end:
file_name: .fill NAME_LETTERS + (rep_suffix_end - rep_suffix), 1, 0

install:
  mov ax, 0x257E
  mov dx, offset handler
  int 0x21
  mov dx, (install - _start + 0x100 + 15) / 16
  mov ax, 0x3100
  int 0x21
