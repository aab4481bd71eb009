"""The runs that write onto drives with little room (cases.FULL_DRIVE_CASES).

Drive A: is a 1.44 MB FAT12 image with cases.FLOPPY_FREE_BYTES free, drive B:
a 720 KB one whose root folder holds its cases.ROOT_ENTRIES entries; both are
made with mkfs.fat and filled with mtools. Drive D: is a host folder that
DOSBox says has cases.SMALL_DRIVE_MEGABYTES free. One DOSBox session mounts
them and runs the cases in order from a batch file on C:; the files are then
read back off the images and the folder.
"""
import os
import re
import subprocess

import cases
import compare_runs
import dos_batch
from session import CheckFailed, DosBox

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK='1')


def mtools(*args, check=True):
    return subprocess.run(list(args), env=MTOOLS_ENV, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=check)


def free_bytes(image):
    """What mdir says the image has free."""
    listing = mtools('mdir', '-i', image, '::').stdout.decode('latin-1')
    found = re.search(r'([\d ]+) bytes free', listing)
    if not found:
        raise CheckFailed('mdir gave no free space for %s: %r' % (image, listing[-200:]))
    return int(found.group(1).replace(' ', ''))


def put_file(image, folder, name, data):
    """Copies data onto the image as name; False when the image refuses it."""
    path = os.path.join(folder, name)
    with open(path, 'wb') as f:
        f.write(data)
    return mtools('mcopy', '-i', image, path, '::' + name, check=False).returncode == 0


def make_floppy(folder, letter, kilobytes):
    image = os.path.join(folder, 'drive_%s.img' % letter.lower())
    subprocess.run(['mkfs.fat', '-C', image, str(kilobytes)], check=True, stdout=subprocess.DEVNULL)
    for name, data in cases.FULL_DRIVE_FILES[letter].items():
        if not put_file(image, folder, name, data):
            raise CheckFailed('mcopy did not put %s on %s' % (name, image))
    return image


def fill_space(image, folder):
    """All but cases.FLOPPY_FREE_BYTES taken by one more file."""
    put_file(image, folder, 'FILL.DAT', bytes(free_bytes(image) - cases.FLOPPY_FREE_BYTES))
    if free_bytes(image) != cases.FLOPPY_FREE_BYTES:
        raise CheckFailed('%s has %d bytes free, not %d'
                          % (image, free_bytes(image), cases.FLOPPY_FREE_BYTES))


def fill_root(image, folder):
    """The root folder filled with small files; one more must not fit."""
    for n in range(cases.ROOT_ENTRIES - len(cases.FULL_DRIVE_FILES['B'])):
        if not put_file(image, folder, 'F%03d.DAT' % n, b'x'):
            raise CheckFailed('the root folder of %s was full after %d more files' % (image, n))
    if put_file(image, folder, 'ONEMORE.DAT', b'x'):
        raise CheckFailed('the root folder of %s takes more than %d entries' % (image, cases.ROOT_ENTRIES))


def make_drives(work):
    """The drives by letter, as (mount command, reader of a file's bytes or None)."""
    folder = os.path.join(work, 'drives')
    compare_runs.reset_folder(folder)
    floppy_a = make_floppy(folder, 'A', 1440)
    fill_space(floppy_a, folder)
    floppy_b = make_floppy(folder, 'B', 720)
    fill_root(floppy_b, folder)
    small = os.path.join(folder, 'drive_d')
    os.makedirs(small)
    compare_runs.write_inputs(small, cases.FULL_DRIVE_FILES['D'], ())

    def on_image(image):
        def read(name):
            copied = mtools('mcopy', '-n', '-i', image, '::' + name, '-', check=False)
            return copied.stdout if copied.returncode == 0 else None
        return read

    def in_folder(name):
        path = compare_runs.find_file(small, name)
        return open(path, 'rb').read() if path else None

    return {'A': ('imgmount a "%s" -t floppy' % floppy_a, on_image(floppy_a)),
            'B': ('imgmount b "%s" -t floppy' % floppy_b, on_image(floppy_b)),
            'D': ('mount d "%s" -freesize %d' % (small, cases.SMALL_DRIVE_MEGABYTES), in_folder)}


def target(case):
    """The drive letter and file name the case writes."""
    name = compare_runs.output_names(case.args)[0]
    return name[0].upper(), name.split('\\')[-1]


def expected_run(case, work, linux_program, old_bytes):
    """The Linux run of the case's file in a folder of its own: under the same
    name where the DOS run replaces it, else where it cannot be made, the old
    file (or none) then expected."""
    _, name = target(case)
    out = name if case.replaced else 'NODIR/' + name
    args = tuple(a for a in case.args if not a.upper().startswith('/OF')) + ('/OF' + out,)
    linux = compare_runs.run_linux(linux_program, os.path.join(work, 'linux', case.ident), {}, (), args)
    return compare_runs.Run(linux.status, linux.stdout, {name: linux.files[out] if case.replaced else old_bytes})


def run_full_drives(xserver, work, drive, program, linux_program, report):
    """Runs cases.FULL_DRIVE_CASES in one DOSBox session; returns the failures."""
    drives = make_drives(work)
    old = {letter: dict(files) for letter, files in cases.FULL_DRIVE_FILES.items()}
    lines = []
    for case in cases.FULL_DRIVE_CASES:
        lines.append(dos_batch.program_line(program, case.args, case.ident + '.OUT'))
        lines += dos_batch.record_exit_status(case.ident + '.ST', dos_batch.STATUS_TOP)
    lines.append('ECHO done > DRIVES.END')
    with open(os.path.join(drive, 'DRIVES.BAT'), 'wb') as f:
        f.write(dos_batch.batch_bytes(lines))
    mounts = [mount for mount, _ in drives.values()]
    with DosBox(xserver, work, drive, 'DRIVES.BAT', 'drives', mounts=mounts) as box:
        box.wait(120)
    failures = []
    if not os.path.exists(os.path.join(drive, 'DRIVES.END')):
        failures.append('the batch of the full drives did not run to its end')
    # Each case finds the drive as the cases before it left it.
    for case in cases.FULL_DRIVE_CASES:
        letter, name = target(case)
        linux = expected_run(case, work, linux_program, old[letter].get(name))
        got = drives[letter][1](name)
        old[letter][name] = got
        stdout_path = os.path.join(drive, case.ident + '.OUT')
        stdout = open(stdout_path, 'rb').read() if os.path.exists(stdout_path) else b''
        dos = compare_runs.Run(dos_batch.read_status(os.path.join(drive, case.ident + '.ST')), stdout,
                               {name: got})
        problems = compare_runs.compare(linux, dos)
        report.append('%-5s %-8s status %-3s %s  [%s]' % (case.ident, 'DIFFERS' if problems else 'ok',
                                                       dos.status, ' '.join(case.args), case.covers))
        report += ['        ' + p for p in problems]
        failures += ['%s: %s' % (case.ident, p) for p in problems]
    report.append('full-drive session: %d cases' % len(cases.FULL_DRIVE_CASES))
    return failures
