"""Runs a case with the Linux program and compares the DOS run with it.

The DOS run must give the same exit status, the same bytes in every BMP file
the case names, and the Linux standard output with each LF written as CR LF.
"""
import os
import shutil
import struct
import subprocess
from dataclasses import dataclass


@dataclass
class Run:
    status: object      # an int, or a text saying why there is none
    stdout: bytes
    files: dict         # output name -> bytes, or None when no file was left


def output_names(args):
    """The file names the case names with /OF (in either case)."""
    return [a[3:] for a in args if a[:3].upper() == '/OF' and a[3:]]


def linux_env(display=None):
    """The X display whose clipboard the program reads; None: no desktop, the
    clipboard is absent, as in DOSBox without a System Manager. A Japanese
    message locale whose character set is not UTF-8: the specified
    code-page-932 bytes, which the DOS program always prints."""
    env = dict(os.environ)
    env.pop('DISPLAY', None)
    env.pop('WAYLAND_DISPLAY', None)
    env.pop('LANGUAGE', None)
    if display is not None:
        env['DISPLAY'] = display
    env['LC_ALL'] = 'ja_JP.SJIS'
    return env


def write_inputs(folder, inputs, folders):
    for name, data in inputs.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    for name in folders:
        os.makedirs(os.path.join(folder, name))


def screen_run(args):
    """The run draws on the screen: an argument is /OC, in either case."""
    return any(a.upper().startswith('/OC') for a in args)


def run_linux(program, folder, inputs, folders, args, timeout=60, display=None, preexec=None):
    """Runs the Linux program in a folder of its own holding the input files.

    It starts in a session of its own with standard input at /dev/null, so it
    has no controlling terminal: "/OC" shows no picture, waits for no key and
    says so in one line on standard error. Standard error also holds the
    lines that name a failure's cause and the fallback notices, which the DOS
    program leaves out: whole lines, and nothing of standard output.
    """
    os.makedirs(folder)
    write_inputs(folder, inputs, folders)
    proc = subprocess.run([program] + [a.encode('latin-1') for a in args], cwd=folder,
                          env=linux_env(display), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True, timeout=timeout,
                          preexec_fn=preexec)
    if proc.stderr and not proc.stderr.endswith(b'\n'):
        raise RuntimeError('the Linux program left a line open on standard error: %r' % proc.stderr[:200])
    return Run(proc.returncode, proc.stdout, read_outputs(folder, args))


def find_file(folder, name):
    """The path of name in folder, its case ignored (DOS names)."""
    for entry in os.listdir(folder):
        if entry.upper() == name.upper():
            return os.path.join(folder, entry)
    return None


# What stands for an output name that is a folder (and stays one).
FOLDER = b'(a folder)'


def read_outputs(folder, args):
    files = {}
    for name in output_names(args):
        path = find_file(folder, name)
        if path is None:
            files[name] = None
        elif os.path.isdir(path):
            files[name] = FOLDER
        else:
            with open(path, 'rb') as f:
                files[name] = f.read()
    return files


def dos_stdout(linux_bytes):
    return linux_bytes.replace(b'\n', b'\r\n')


def first_difference(expected, got):
    """A line saying where two byte strings part."""
    limit = min(len(expected), len(got))
    at = next((i for i in range(limit) if expected[i] != got[i]), limit)
    if at == limit and len(expected) == len(got):
        return None
    def show(data):
        piece = data[max(0, at - 8):at + 8]
        return piece.hex(' ') if piece else '(end)'
    exp = '%02x' % expected[at] if at < len(expected) else 'end'
    gotb = '%02x' % got[at] if at < len(got) else 'end'
    return ('first difference at byte %d (0x%x): expected %s, got %s; lengths %d and %d\n'
            '        expected around it: %s\n        got around it:      %s'
            % (at, at, exp, gotb, len(expected), len(got), show(expected), show(got)))


def compare(linux, dos):
    """The differences between the runs, one text each; empty when they agree."""
    problems = []
    if linux.status != dos.status:
        problems.append('exit status: Linux %s, DOS %s' % (linux.status, dos.status))
    diff = first_difference(dos_stdout(linux.stdout), dos.stdout)
    if diff:
        problems.append('standard output: ' + diff)
    for name, want in linux.files.items():
        got = dos.files.get(name)
        if want is None and got is None:
            continue
        if want is None or got is None:
            problems.append('BMP %s: %s' % (name, 'left only by the DOS program' if want is None
                                            else 'not written by the DOS program'))
            continue
        diff = first_difference(want, got)
        if diff:
            problems.append('BMP %s: %s' % (name, diff))
    return problems


def bmp_width(data):
    """The pixel width of a BMP file."""
    return struct.unpack_from('<i', data, 18)[0]


def module_size(args):
    """The module size a case asks for with a plain /Sn of 1 to 20."""
    sizes = [a[2:] for a in args if a[:2].upper() == '/S']
    if not sizes or not sizes[-1].isdigit() or not 1 <= int(sizes[-1]) <= 20:
        raise ValueError('a case with a version to check needs /S1 to /S20: %r' % (args,))
    return int(sizes[-1])


def symbol_version(data, size):
    """The version of the symbol in a BMP file: side = 4v + 17 modules, quiet zone 4."""
    side = bmp_width(data) // size - 8
    return (side - 17) // 4


def reset_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
