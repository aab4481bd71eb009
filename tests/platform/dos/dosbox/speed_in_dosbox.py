#!/usr/bin/env python3
"""How long the MS-DOS program takes on a slow 386: a benchmark printout.

  speed_in_dosbox.py LINUX_PROGRAM DOS_EXE WORK_FOLDER

DOSBox runs at a fixed 3000 cycles (about a 386 at 16 MHz); a batch file notes
the BIOS tick count (18.2 a second) before and after each run, and the figure
printed is the difference in seconds. Each run's BMP must equal the Linux
program's, so the figure is that of a correct run. Nothing here fails on a slow
host: the figures are printed, not held to a bound.
"""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import compare_runs  # noqa: E402
import dos_batch  # noqa: E402
from session import CheckFailed, DosBox, XServer  # noqa: E402

PROGRAM = 'TARVO.EXE'
TICKS = 'TICKS.COM'
CYCLES = 3000
TICKS_PER_SECOND = 1193180 / 65536
TICKS_PER_DAY = 0x1800B0     # the count wraps at midnight
SESSION_SECONDS = 120

RUNS = (
    ('T38', ('/L0', '/V38', '/S4', '/IFH38.TXT', '/OFT38.BMP'),
     'version 38, level L, /S4, a file of 1110 bytes'),
    ('T38S', ('/L0', '/V38', '/S4', '/ITv38', '/OFT38S.BMP'),
     'version 38, level L, /S4, a short text'),
    ('T1', ('/ITHello', '/OFT1.BMP'), 'version 1, the defaults'),
)
# What each run should take at most, printed beside its figure; a slower run
# is reported, not failed.
GOALS = {'T38': 3.0, 'T38S': 3.0, 'T1': 0.15}


def build_ticks(work, target):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'ticks.S')
    obj, elf = os.path.join(work, 'ticks.o'), os.path.join(work, 'ticks.elf')
    subprocess.run(['as', '--32', source, '-o', obj], check=True)
    subprocess.run(['ld', '-m', 'elf_i386', '-Ttext', '0x100', '-e', '_start', '-o', elf, obj],
                   check=True)
    subprocess.run(['objcopy', '-O', 'binary', elf, target], check=True)


def timing_batch(runs):
    lines = []
    for ident, args, _ in runs:
        lines.append('%s > %s.T0' % (TICKS, ident))
        lines.append(dos_batch.program_line(PROGRAM, args, ident + '.OUT'))
        lines.append('%s > %s.T1' % (TICKS, ident))
    return dos_batch.batch_bytes(lines)


def read_ticks(path):
    with open(path, 'rb') as f:
        return int(f.read().decode('ascii').strip())


def seconds_between(before, after):
    return ((after - before) % TICKS_PER_DAY) / TICKS_PER_SECOND


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip())
        return 2
    linux_program, dos_exe, work = (os.path.abspath(a) for a in argv[1:])
    # A SIGTERM (the caller's timeout) unwinds through the cleanup below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit('stopped by SIGTERM'))
    compare_runs.reset_folder(work)
    drive = os.path.join(work, 'drive_c')
    compare_runs.reset_folder(drive)
    compare_runs.write_inputs(drive, cases.INPUT_FILES, ())
    shutil.copyfile(dos_exe, os.path.join(drive, PROGRAM))
    build_ticks(work, os.path.join(drive, TICKS))
    with open(os.path.join(drive, 'SPEED.BAT'), 'wb') as f:
        f.write(timing_batch(RUNS))
    try:
        with XServer(os.path.join(work, 'xvfb-speed.log')) as xserver:
            with DosBox(xserver, work, drive, 'SPEED.BAT', 'speed', cycles=CYCLES) as box:
                box.wait(SESSION_SECONDS)
    except CheckFailed as e:
        print('speed: %s' % e)
        return 1
    failures = 0
    print('DOS program at cycles=fixed %d, BIOS ticks before and after each run:' % CYCLES)
    for ident, args, covers in RUNS:
        linux = compare_runs.run_linux(linux_program, os.path.join(work, 'linux', ident),
                                       cases.INPUT_FILES, (), args)
        try:
            figure = seconds_between(read_ticks(os.path.join(drive, ident + '.T0')),
                                     read_ticks(os.path.join(drive, ident + '.T1')))
            seconds = '%5.2f s' % figure
            if ident in GOALS:
                seconds += ' (goal %.2f s%s)' % (GOALS[ident], '' if figure <= GOALS[ident] else ', MISSED')
        except (OSError, ValueError):
            seconds = '  no figure'
        same = linux.files == compare_runs.read_outputs(drive, args)
        failures += not same
        print('  %-5s %s  %s  [%s]%s' % (ident, seconds, dos_batch.command_tail(args).strip(),
                                         covers, '' if same else '  BMP DIFFERS from Linux'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
