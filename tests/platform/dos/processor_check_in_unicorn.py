#!/usr/bin/python3
"""TARVO.EXE started as DOS starts it, on an emulated 8086, 80286 and 386.

  /usr/bin/python3 tests/platform/dos/processor_check_in_unicorn.py build-dos/TARVO.EXE

The executable is loaded as DOS loads an MZ file (a PSP, the image after it,
its relocations applied, CS:IP and SS:SP from the header, DS = ES = the PSP)
into Unicorn in 16-bit mode, with INT 21h answered here. Unicorn runs a
modern processor, so the FLAGS of older ones are made by hand: every word
PUSHF stores has bits 12-15 set (8086, 80186) or clear (80286 in real mode).
Every instruction is decoded before it runs, and one the 8086 does not have
fails the run. On the 8086 and the 80286 the program must write the message of
platform/dos/processor_message.txt in code page 932 with CR LF to standard
output and end through INT 21h AH=4Ch with status 4, having run 8086
instructions only; on a 386 it must reach DosStart (its address from
tarvo.elf beside the executable) with no DOS call made and FLAGS as it found
them. A last run starts an 8086 at DosStart itself, to show that the decoder
does catch the 386 code the check stands in front of.
"""
import os
import struct
import subprocess
import sys

from unicorn import UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INTR, UC_MODE_16, Uc, UcError
from unicorn import x86_const as x86

HERE = os.path.dirname(os.path.abspath(__file__))
MESSAGE_SOURCE = os.path.join(HERE, '..', '..', '..', 'platform', 'dos', 'processor_message.txt')
PSP_SEGMENT = 0x1000
LOAD_SEGMENT = PSP_SEGMENT + 0x10
ENTRY_FLAGS = 0x0202          # IF set, as DOS starts a program
TOO_OLD_STATUS = 4
MOST_INSTRUCTIONS = 10000

# Prefixes the 8086 has, and the bytes that are prefixes only on a 386
# (segments FS and GS, operand and address size).
PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
# Opcodes of the 80186 and later: 0Fh (two-byte opcodes), PUSHA, POPA, BOUND,
# ARPL, FS:, GS:, operand and address size, PUSH imm, IMUL imm, INS, OUTS,
# shifts by an immediate count, ENTER, LEAVE.
OPCODES_LATER = {0x0F, *range(0x60, 0x70), 0xC0, 0xC1, 0xC8, 0xC9}


def not_8086(code):
    """Why the instruction starting at code is no 8086 instruction, or None."""
    for byte in code:
        if byte in PREFIXES_8086:
            continue
        if byte in OPCODES_LATER:
            return 'opcode or prefix %02Xh' % byte
        return None
    return 'prefixes only'


def load_mz(uc, exe):
    """Loads the MZ image after a PSP; returns (cs, ip, ss, sp)."""
    (magic, last_page, pages, relocations, header_paragraphs, _, _, ss, sp, _, ip, cs,
     relocation_table) = struct.unpack_from('<13H', exe, 0)
    assert magic == 0x5A4D, 'no MZ header'
    size = pages * 512 - (512 - last_page if last_page else 0) - header_paragraphs * 16
    image = bytearray(exe[header_paragraphs * 16:header_paragraphs * 16 + size])
    for i in range(relocations):
        offset, segment = struct.unpack_from('<HH', exe, relocation_table + 4 * i)
        at = segment * 16 + offset
        word = struct.unpack_from('<H', image, at)[0]
        struct.pack_into('<H', image, at, (word + LOAD_SEGMENT) & 0xFFFF)
    uc.mem_write(LOAD_SEGMENT * 16, bytes(image))
    # The PSP: INT 20h at its start, an empty command tail.
    uc.mem_write(PSP_SEGMENT * 16, b'\xcd\x20')
    uc.mem_write(PSP_SEGMENT * 16 + 0x80, b'\x00\x0d')
    return LOAD_SEGMENT + cs, ip, LOAD_SEGMENT + ss, sp


class Run:
    """One run of the executable on a processor whose PUSHF stores bits 12-15
    as high_flags gives them (None: as Unicorn has them, a 386)."""

    def __init__(self, exe, high_flags, stop_at=None, start_ip=None):
        self.high_flags = high_flags
        self.stop_at = stop_at
        self.stdout = b''
        self.status = None
        self.problems = []
        self.instructions = 0
        self.reached_stop = False
        self.flags_at_stop = None
        self.fix_pushed_flags = False
        self.last = (0, 0)
        uc = Uc(UC_ARCH_X86, UC_MODE_16)
        uc.mem_map(0, 0x100000)
        cs, ip, ss, sp = load_mz(uc, exe)
        self.cs = cs
        for register, value in ((x86.UC_X86_REG_CS, cs), (x86.UC_X86_REG_SS, ss),
                                (x86.UC_X86_REG_SP, sp), (x86.UC_X86_REG_DS, PSP_SEGMENT),
                                (x86.UC_X86_REG_ES, PSP_SEGMENT),
                                (x86.UC_X86_REG_EFLAGS, ENTRY_FLAGS)):
            uc.reg_write(register, value)
        uc.hook_add(UC_HOOK_CODE, self.on_instruction)
        uc.hook_add(UC_HOOK_INTR, self.on_interrupt)
        self.uc = uc
        start = cs * 16 + (ip if start_ip is None else start_ip)
        try:
            uc.emu_start(start, 0x100000, count=MOST_INSTRUCTIONS)
        except UcError as e:
            self.problems.append('the emulation stopped: %s after %04X:%04X' % ((e,) + self.last))
        if self.status is None and not self.reached_stop and not self.problems:
            self.problems.append('neither an exit nor the stop after %d instructions'
                                 % self.instructions)

    def stop(self, problem=None):
        if problem:
            self.problems.append(problem)
        self.uc.emu_stop()

    def on_instruction(self, uc, address, size, _):
        if self.fix_pushed_flags:
            self.fix_pushed_flags = False
            at = uc.reg_read(x86.UC_X86_REG_SS) * 16 + uc.reg_read(x86.UC_X86_REG_SP)
            word = struct.unpack('<H', uc.mem_read(at, 2))[0]
            uc.mem_write(at, struct.pack('<H', (word & 0x0FFF) | self.high_flags))
        # The hook's address is where the instruction is; IP read here may lag.
        cs = uc.reg_read(x86.UC_X86_REG_CS)
        ip = address - cs * 16
        self.last = (cs, ip)
        if self.stop_at is not None and cs == self.cs and ip == self.stop_at:
            self.reached_stop = True
            self.flags_at_stop = uc.reg_read(x86.UC_X86_REG_EFLAGS)
            return self.stop()
        self.instructions += 1
        code = bytes(uc.mem_read(address, 8))
        if self.high_flags is not None:
            why = not_8086(code)
            if why:
                return self.stop('an instruction the 8086 lacks at %04X:%04X (%s): %s'
                                 % (cs, ip, why, code[:size].hex(' ')))
        if code[0] == 0x9C and self.high_flags is not None:
            self.fix_pushed_flags = True

    def on_interrupt(self, uc, number, _):
        ah = uc.reg_read(x86.UC_X86_REG_AH)
        if number != 0x21:
            return self.stop('INT %02Xh' % number)
        if self.stop_at is not None:
            return self.stop('a DOS call (AH=%02Xh) before the stop' % ah)
        if ah == 0x40 and uc.reg_read(x86.UC_X86_REG_BX) == 1:
            at = uc.reg_read(x86.UC_X86_REG_DS) * 16 + uc.reg_read(x86.UC_X86_REG_DX)
            count = uc.reg_read(x86.UC_X86_REG_CX)
            self.stdout += bytes(uc.mem_read(at, count))
            uc.reg_write(x86.UC_X86_REG_AX, count)
            uc.reg_write(x86.UC_X86_REG_EFLAGS, uc.reg_read(x86.UC_X86_REG_EFLAGS) & ~1)
        elif ah == 0x09:
            at = uc.reg_read(x86.UC_X86_REG_DS) * 16 + uc.reg_read(x86.UC_X86_REG_DX)
            text = bytes(uc.mem_read(at, 512))
            self.stdout += text[:text.index(b'$')]
        elif ah == 0x4C:
            self.status = uc.reg_read(x86.UC_X86_REG_AL)
            self.stop()
        else:
            self.stop('INT 21h AH=%02Xh, which this check does not answer' % ah)


def symbol(elf, name):
    listing = subprocess.run(['nm', elf], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    raise SystemExit('no symbol %s in %s' % (name, elf))


def expected_message():
    with open(MESSAGE_SOURCE, encoding='utf-8') as f:
        return f.read().replace('\n', '\r\n').encode('cp932')


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    exe_path = argv[1]
    with open(exe_path, 'rb') as f:
        exe = f.read()
    dos_start = symbol(os.path.join(os.path.dirname(exe_path), 'tarvo.elf'), 'DosStart')
    message = expected_message()
    failures = []
    for name, high_flags in (('8086', 0xF000), ('80286', 0x0000)):
        run = Run(exe, high_flags)
        problems = list(run.problems)
        if run.stdout != message:
            problems.append('standard output %r, expected %r' % (run.stdout, message))
        if run.status != TOO_OLD_STATUS:
            problems.append('exit status %s, expected %d' % (run.status, TOO_OLD_STATUS))
        print('%-6s %s: %d instructions, %d bytes written, exit status %s'
              % (name, 'DIFFERS' if problems else 'ok', run.instructions, len(run.stdout), run.status))
        failures += ['%s: %s' % (name, p) for p in problems]
    run = Run(exe, None, stop_at=dos_start)
    problems = list(run.problems)
    if not run.reached_stop:
        problems.append('DosStart (%04Xh) not reached' % dos_start)
    elif run.flags_at_stop & 0x0FFF != ENTRY_FLAGS:
        problems.append('FLAGS %04Xh at DosStart, %04Xh at the entry' % (run.flags_at_stop, ENTRY_FLAGS))
    print('386    %s: DosStart reached after %d instructions' % ('DIFFERS' if problems else 'ok',
                                                                run.instructions))
    failures += ['386: %s' % p for p in problems]
    # Without the check in front, the 8086 meets a 386 instruction at once.
    run = Run(exe, 0xF000, start_ip=dos_start)
    caught = any('the 8086 lacks' in p for p in run.problems)
    print('8086 from DosStart %s: %s' % ('ok' if caught else 'DIFFERS',
                                         run.problems[0] if run.problems else 'no problem seen'))
    if not caught:
        failures.append('8086 from DosStart: the decoder let the 386 code pass')
    if failures:
        print('FAILED: %d problem(s)' % len(failures))
        for failure in failures:
            print('  ' + failure)
        return 1
    print('processor check: every run agrees')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
