#!/usr/bin/env python3
"""Runs the MS-DOS executable in DOSBox under Xvfb and holds it to the Linux program.

  check_in_dosbox.py LINUX_PROGRAM DOS_EXE WORK_FOLDER

Every case of cases.CASES runs in one DOSBox session from a batch file; its
exit status, standard output and BMP files must match the Linux program's run
of the same arguments (stdout with LF as CR LF). The cases of
cases.FULL_DRIVE_CASES write onto a full floppy, a floppy whose root folder
is full and a drive with 1 MB free (full_drives.py). The clipboard cases run with
a stand-in System Manager on DOS (FAKESM.COM) and with the text on the
clipboard of the X server for the Linux program. The runs of CONSOLE_RUNS
write to the console itself: after each the cursor must stand in column 0,
the line the Japanese message left open ended. Every case of
cases.SCREEN_CASES then runs in a session of its own: while the program waits for
its key, a screenshot must decode (zbarimg and ZXingReader) to the case's text
and show the pixels of the Linux program's BMP; a key must end the run with
status 0 and the video mode it found, and the screen must show text mode again.
A case that does not end is stopped and reported; the others still run.
Exits with 0 when every check passes.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import compare_runs  # noqa: E402
import dos_batch  # noqa: E402
import full_drives  # noqa: E402
import screen_check  # noqa: E402
from session import (CheckFailed, ClipboardOwner, DosBox, XServer, file_size_limit,  # noqa: E402
                     start_marker)

PROGRAM = 'TARVO.EXE'
MODE_PROBE = 'VMODE.COM'
CURSOR_PROBE = 'CURSOR.COM'
SYSTEM_MANAGER = 'FAKESM.COM'
HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_MANAGER_SOURCE = os.path.join(HERE, '..', 'support', 'system_manager_stand_in.S')
TABLE_SECONDS = 150
CASE_SECONDS = 20
SCREEN_WAIT_SECONDS = 30
MAX_WORK_BYTES = 200 * 1024 * 1024


def build_com(work, drive, source, name):
    """A .COM program on the drive from an assembler source."""
    stem = os.path.join(work, os.path.splitext(name)[0].lower())
    subprocess.run(['as', '--32', source, '-o', stem + '.o'], check=True)
    subprocess.run(['ld', '-m', 'elf_i386', '-Ttext', '0x100', '-e', '_start', '-o',
                    stem + '.elf', stem + '.o'], check=True)
    subprocess.run(['objcopy', '-O', 'binary', stem + '.elf', os.path.join(drive, name)],
                   check=True)


def write_representations(drive):
    """Each clipboard case's representations, copied into place before it runs."""
    for case in cases.CASES:
        if case.clipboard is None:
            continue
        for name, data in cases.representations(case.clipboard.text).items():
            with open(os.path.join(drive, dos_batch.representation_file(case.ident, name)),
                      'wb') as f:
                f.write(data)


def input_file_bound(dos_exe):
    """The most bytes of an input file the DOS build takes, from its ELF beside it."""
    elf = os.path.join(os.path.dirname(dos_exe), 'tarvo.elf')
    symbols = subprocess.run(['nm', elf], check=True, capture_output=True, text=True).stdout
    for line in symbols.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == '__input_file_most_bytes':
            return int(parts[0], 16)
    raise CheckFailed('no __input_file_most_bytes in ' + elf)


def prepare_drive(work, dos_exe):
    drive = os.path.join(work, 'drive_c')
    compare_runs.reset_folder(drive)
    compare_runs.write_inputs(drive, cases.INPUT_FILES, cases.INPUT_FOLDERS)
    shutil.copyfile(dos_exe, os.path.join(drive, PROGRAM))
    # VMODE.COM exits with the current BIOS video mode.
    build_com(work, drive, os.path.join(HERE, 'vmode.S'), MODE_PROBE)
    # CURSOR.COM exits with the cursor's column.
    build_com(work, drive, os.path.join(HERE, 'cursor.S'), CURSOR_PROBE)
    build_com(work, drive, SYSTEM_MANAGER_SOURCE, SYSTEM_MANAGER)
    write_representations(drive)
    return drive


def dos_run(drive, ident, args):
    path = os.path.join(drive, ident + '.OUT')
    stdout = open(path, 'rb').read() if os.path.exists(path) else b''
    return compare_runs.Run(dos_batch.read_status(os.path.join(drive, ident + '.ST')), stdout,
                            compare_runs.read_outputs(drive, args))


def show_args(args):
    """The arguments as the batch line has them, high bytes as \\xNN."""
    return ' '.join(dos_batch.dos_word(a) for a in args).encode(
        'ascii', 'backslashreplace').decode('ascii')


def report_case(report, case, status, problems, notes=()):
    """The case's line of the report, its problems and notes below it."""
    report.append('%-5s %-8s status %-3s %s  [%s]' % (case.ident, 'DIFFERS' if problems else 'ok',
                                                   status, show_args(case.args), case.covers))
    report += ['        ' + line for line in list(problems) + list(notes)]


def version_problem(case, linux):
    if case.version is None:
        return None
    data = next((d for d in linux.files.values() if d), None)
    if data is None:
        return 'the table expects version %d, but the Linux program wrote no BMP' % case.version
    got = compare_runs.symbol_version(data, compare_runs.module_size(case.args))
    if got != case.version:
        return 'the table expects version %d, the Linux program made version %d' % (
            case.version, got)
    return None


def run_table_sessions(xserver, work, drive):
    """Runs the table in DOSBox; a case that does not end is stopped and skipped.

    While no case ends for CASE_SECONDS, DOSBox is stopped and a new session
    runs the cases after the stuck one. Returns the cases that did not end and
    those left unrun when TABLE_SECONDS were used up.
    """
    remaining, stuck, started = list(cases.CASES), {}, time.monotonic()
    session = 0
    while remaining:
        if time.monotonic() - started > TABLE_SECONDS:
            return stuck, remaining
        batch, end_marker = 'TABLE%d.BAT' % session, 'TABLE%d.END' % session
        with open(os.path.join(drive, batch), 'wb') as f:
            f.write(dos_batch.table_batch(PROGRAM, remaining, end_marker, SYSTEM_MANAGER))
        with DosBox(xserver, work, drive, batch, 'table%d' % session) as box:
            done, progress_at, stopped = 0, time.monotonic(), False
            while box.proc.poll() is None:
                now_done = ended_cases(drive, remaining)
                if now_done > done:
                    done, progress_at = now_done, time.monotonic()
                elif (time.monotonic() - progress_at > CASE_SECONDS
                      or time.monotonic() - started > TABLE_SECONDS
                      or folder_bytes(work) > MAX_WORK_BYTES):
                    stopped = True
                    break
                time.sleep(0.1)
        done = ended_cases(drive, remaining)
        if os.path.exists(os.path.join(drive, end_marker)) or done == len(remaining):
            break
        stuck[remaining[done].ident] = (
            'the DOS program did not end within %d s, or its files passed %d MB; DOSBox was '
            'stopped' % (CASE_SECONDS, MAX_WORK_BYTES >> 20)
            if stopped else 'DOSBox ended during this case with status %s (see %s)'
            % (box.proc.returncode, box.log_path))
        remaining = remaining[done + 1:]
        session += 1
    return stuck, []


def folder_bytes(folder):
    """What the files under folder take: a run that writes without end is stopped.
    A file the running program renames or deletes meanwhile counts nothing."""
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.path.getsize(os.path.join(root, name))
            except FileNotFoundError:
                pass
    return total


def ended_cases(drive, table):
    """How many cases of the table, from its start, have recorded their status."""
    count = 0
    for case in table:
        if not os.path.exists(os.path.join(drive, case.ident + '.ST')):
            break
        count += 1
    return count


# Cases the Linux program does not answer alike (the DOS heap's bound):
# ident -> the exit status and standard output (LF) the DOS run must give.
DOS_ONLY = {}

# What the System Manager prints when the representation is missing.
INDEX_NG = b'index NG \n'


def expected_run(case, xserver, work, linux_program):
    """What the DOS run of the case must give: the Linux program's run of it,
    or the DOS-only answer."""
    if case.ident in DOS_ONLY:
        status, stdout = DOS_ONLY[case.ident]
        return compare_runs.Run(status, stdout, {n: None for n in compare_runs.output_names(case.args)})
    folder = os.path.join(work, 'linux', case.ident)
    args = case.linux_args or case.args

    def run(display=None):
        return compare_runs.run_linux(linux_program, folder, cases.INPUT_FILES,
                                      cases.INPUT_FOLDERS, args, display=display)

    clipboard = case.clipboard
    if clipboard is not None and clipboard.opens and not clipboard.missing:
        with ClipboardOwner(xserver, os.path.join(work, 'home'), clipboard.text):
            linux = run(xserver.display)
    else:
        linux = run()
    if clipboard is not None and clipboard.opens and clipboard.missing:
        # Printed first: the cases with a missing representation are not traced.
        linux.stdout = INDEX_NG + linux.stdout
    if case.unwritten:
        linux.files = {name: None for name in compare_runs.output_names(case.args)}
    return linux


def run_table(xserver, work, drive, linux_program, report):
    started = time.monotonic()
    stuck, unrun = run_table_sessions(xserver, work, drive)
    report.append('table session: %d cases in DOSBox in %.1f s'
                  % (len(cases.CASES), time.monotonic() - started))
    failures = []
    for case in cases.CASES:
        linux = expected_run(case, xserver, work, linux_program)
        dos = dos_run(drive, case.ident, case.args)
        if case.ident in stuck:
            problems = [stuck[case.ident]]
        elif case in unrun:
            problems = ['not run: the table used up its %d s' % TABLE_SECONDS]
        else:
            problems = compare_runs.compare(linux, dos)
        problem = version_problem(case, linux)
        if problem:
            problems.append(problem)
        report_case(report, case, dos.status, problems)
        failures += ['%s: %s' % (case.ident, p) for p in problems]
    return failures


def run_full_disk(xserver, work, drive, linux_program, report):
    """The cases of a disk that fills: DOSBox's files, and the Linux program's,
    bounded at cases.FULL_DISK_BYTES; nothing but the runs' records may be left."""
    started = time.monotonic()
    compare_runs.write_inputs(drive, cases.FULL_DISK_OLD_FILES, ())
    with open(os.path.join(drive, 'FULL.BAT'), 'wb') as f:
        f.write(dos_batch.table_batch(PROGRAM, cases.FULL_DISK_CASES, 'FULL.END', SYSTEM_MANAGER))
    before = set(os.listdir(drive))
    with DosBox(xserver, work, drive, 'FULL.BAT', 'full', size_limit=cases.FULL_DISK_BYTES) as box:
        box.wait(60)
    failures = []
    records = {c.ident + ext for c in cases.FULL_DISK_CASES for ext in ('.OUT', '.ST')}
    left = sorted(set(os.listdir(drive)) - before - records - {'FULL.END', start_marker('full')})
    if left:
        failures.append('full disk: files left on the drive: %s' % ', '.join(left))
    for case in cases.FULL_DISK_CASES:
        linux = compare_runs.run_linux(linux_program, os.path.join(work, 'linux', case.ident),
                                       cases.FULL_DISK_OLD_FILES, (), case.args,
                                       preexec=file_size_limit(cases.FULL_DISK_BYTES))
        dos = dos_run(drive, case.ident, case.args)
        problems = compare_runs.compare(linux, dos)
        report_case(report, case, dos.status, problems)
        failures += ['%s: %s' % (case.ident, p) for p in problems]
    report.append('full-disk session: %d cases in %.1f s'
                  % (len(cases.FULL_DISK_CASES), time.monotonic() - started))
    return failures


# Runs whose Japanese message ends without a line feed, standard output on
# the console: the program ends the line as it exits.
CONSOLE_RUNS = (
    ('EOL1', ('/IT', '/OFEOL1.BMP'), 'an empty text: the capacity message'),
    ('EOL2', (), 'no argument: the usage and the parameter message'),
)


def run_console(xserver, work, drive, report):
    """The console runs: on a device the line a message leaves open is ended
    (the table's redirected runs show that a file keeps the bytes)."""
    started = time.monotonic()
    with open(os.path.join(drive, 'CONSOLE.BAT'), 'wb') as f:
        f.write(dos_batch.console_batch(PROGRAM, CURSOR_PROBE,
                                        [(ident, args) for ident, args, _ in CONSOLE_RUNS],
                                        'CONSOLE.END'))
    with DosBox(xserver, work, drive, 'CONSOLE.BAT', 'console') as box:
        box.wait(60)
    failures = []
    for ident, args, covers in CONSOLE_RUNS:
        column = dos_batch.read_status(os.path.join(drive, ident + '.COL'))
        problem = [] if column == 0 else ['the cursor stood in column %s after the run' % column]
        report.append('%-5s %-8s column %-3s %s  [%s]'
                      % (ident, 'DIFFERS' if problem else 'ok', column, show_args(args), covers))
        failures += ['%s: %s' % (ident, p) for p in problem]
    if not os.path.exists(os.path.join(drive, 'CONSOLE.END')):
        failures.append('the console batch did not run to its end')
    report.append('console session: %d runs in %.1f s'
                  % (len(CONSOLE_RUNS), time.monotonic() - started))
    return failures


def wait_for(predicate, seconds, step=0.25):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def recorded_number(path, seconds):
    """The number a status file ends up with: it exists from the first of its
    IF lines on, the number comes with a later one."""
    found = wait_for(lambda: [dos_batch.read_status(path)]
                     if isinstance(dos_batch.read_status(path), int) else None, seconds)
    return found[0] if found else 'not recorded'


def check_screen_case(case, env, window, drive, work, linux, screen_bmp, mode_before, notes):
    """The checks of one /OC run, while it waits for its key and after it."""
    problems = []
    shots = os.path.join(work, 'shots')
    end_marker = os.path.join(drive, case.ident + '.END')
    first = os.path.join(shots, case.ident + '-waiting.png')

    def symbol_shown():
        if os.path.exists(end_marker):
            return 'ended'
        screen_check.screenshot(env, window, first)
        zbar, _ = screen_check.decode(first, case.reverse)
        return 'shown' if zbar is not None else None

    state = wait_for(symbol_shown, SCREEN_WAIT_SECONDS)
    if state == 'ended':
        problems.append('the program ended without waiting for a key')
        return problems + compare_runs.compare(linux, dos_run(drive, case.ident, case.args))
    if state is None:
        problems.append('no symbol was read off the screen within %d s' % SCREEN_WAIT_SECONDS)
        return problems
    # The drawing may still have been under way at the first reading.
    time.sleep(0.5)
    shot = os.path.join(shots, case.ident + '-shown.png')
    screen_check.screenshot(env, window, shot)
    zbar, zxing = screen_check.decode(shot, case.reverse)
    for name, got in (('zbarimg', zbar), ('ZXingReader', zxing)):
        if got != case.text:
            problems.append('%s read %r off the screen, expected %r' % (name, got, case.text))
    count, at, total = screen_check.screen_mismatches(shot, screen_bmp)
    if count:
        problems.append('%d of %d screen pixels differ from the Linux BMP, first at %s'
                        % (count, total, at))
    if os.path.exists(end_marker):
        problems.append('the program ended before the key was sent')
    screen_check.send_key(env, window)
    if not wait_for(lambda: os.path.exists(end_marker), 30):
        problems.append('the program did not end within 30 s of the key')
        return problems
    # The window shows the new mode from its next frame on.
    time.sleep(0.5)
    after = os.path.join(shots, case.ident + '-after.png')
    screen_check.screenshot(env, window, after)
    if screen_check.zbar_reads_anything(after):
        problems.append('a symbol is still on the screen after the key')
    if screen_check.same_picture(shot, after):
        problems.append('the screen did not change after the key')
    if not screen_check.shows_text_mode_gray(after):
        problems.append('the screen after the key has no light-gray text: not text mode')
    mode_after = dos_batch.read_status(os.path.join(drive, case.ident + '.VM'))
    if mode_after != mode_before:
        problems.append('video mode after the run %s, before it %s' % (mode_after, mode_before))
    problems += compare_runs.compare(linux, dos_run(drive, case.ident, case.args))
    notes.append('zbarimg read %r off the screen; %d screen pixels compared with '
                 'the BMP, %d differ; video mode %s before, %s after'
                 % (zbar, total, count, mode_before, mode_after))
    return problems


def finish_screen_case(case, env, window, drive):
    """Brings the batch past the case's PAUSE; False when the session is stuck."""
    end_marker = os.path.join(drive, case.ident + '.END')
    if not os.path.exists(end_marker):
        screen_check.send_key(env, window)   # a program still waiting for its key
        if not wait_for(lambda: os.path.exists(end_marker), 10):
            return False
    screen_check.send_key(env, window)
    return True


def run_screen(xserver, work, drive, linux_program, report):
    os.makedirs(os.path.join(work, 'shots'), exist_ok=True)
    with open(os.path.join(drive, 'SCREEN.BAT'), 'wb') as f:
        f.write(dos_batch.screen_batch(PROGRAM, MODE_PROBE, cases.SCREEN_CASES, 'SCREEN.END'))
    failures = []
    started = time.monotonic()
    env = xserver.env(os.path.join(work, 'home'))
    mode_file = os.path.join(drive, 'MODE.ST')
    with DosBox(xserver, work, drive, 'SCREEN.BAT', 'screen') as box:
        window = box.window()
        mode_before = recorded_number(mode_file, 30)
        for case in cases.SCREEN_CASES:
            linux = compare_runs.run_linux(linux_program,
                                           os.path.join(work, 'linux', case.ident),
                                           cases.INPUT_FILES, cases.INPUT_FOLDERS, case.args)
            # The same run with a BMP of the image that the screen must show.
            screen_bmp = compare_runs.run_linux(
                linux_program, os.path.join(work, 'linux', case.ident + '-image'),
                cases.INPUT_FILES, cases.INPUT_FOLDERS,
                case.args + ('/OFSCREEN.BMP',)).files['SCREEN.BMP']
            notes = []
            problems = check_screen_case(case, env, window, drive, work, linux, screen_bmp,
                                         mode_before, notes)
            status = dos_batch.read_status(os.path.join(drive, case.ident + '.ST'))
            report_case(report, case, status, problems, notes)
            failures += ['%s: %s' % (case.ident, p) for p in problems]
            if not finish_screen_case(case, env, window, drive):
                failures.append('%s: the screen batch is stuck; later cases not run' % case.ident)
                break
        else:
            box.wait(30)
    report.append('screen session: %d cases in %.1f s' % (len(cases.SCREEN_CASES),
                                                          time.monotonic() - started))
    if not os.path.exists(os.path.join(drive, 'SCREEN.END')):
        failures.append('the screen batch did not run to its end')
    return failures


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip())
        return 2
    linux_program, dos_exe, work = (os.path.abspath(a) for a in argv[1:])
    # A SIGTERM (the overall timeout) unwinds through the cleanup below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit('stopped by SIGTERM'))
    compare_runs.reset_folder(work)
    bound_files, bound_cases, dos_only = cases.heap_bound_cases(input_file_bound(dos_exe))
    cases.INPUT_FILES.update(bound_files)
    cases.CASES += bound_cases
    DOS_ONLY.update(dos_only)
    drive = prepare_drive(work, dos_exe)
    report, failures = [], []
    started = time.monotonic()
    try:
        with XServer(os.path.join(work, 'xvfb.log')) as xserver:
            failures += run_table(xserver, work, drive, linux_program, report)
            failures += run_full_disk(xserver, work, drive, linux_program, report)
            failures += full_drives.run_full_drives(xserver, work, drive, PROGRAM, linux_program, report)
            failures += run_console(xserver, work, drive, report)
            failures += run_screen(xserver, work, drive, linux_program, report)
    except CheckFailed as e:
        failures.append(str(e))
    finally:
        print('\n'.join(report))
    print('DOSBox check: %d cases, %.1f s in all, work folder %s'
          % (len(cases.CASES) + len(cases.FULL_DISK_CASES) + len(cases.FULL_DRIVE_CASES)
             + len(CONSOLE_RUNS) + len(cases.SCREEN_CASES),
             time.monotonic() - started, work))
    if failures:
        print('FAILED: %d problem(s)' % len(failures))
        for f in failures:
            print('  ' + f.splitlines()[0])
        return 1
    print('every case agrees')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
