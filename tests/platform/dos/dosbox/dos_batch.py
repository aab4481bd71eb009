"""Batch files for DOSBox's COMMAND.COM, built from argument vectors.

The DOS program splits its command tail as DOS C runtimes do: spaces
separate, double quotes group. So an argument holding a space, or one of the
characters the shell takes for redirection (> < |), goes between double quotes;
a % is doubled, as batch files need. An argument holding a double quote has no
form on that command line and is refused.
"""

MAX_TAIL = 126          # bytes of the command tail after the program name
STATUS_TOP = 16         # statuses 0..STATUS_TOP-1 are recorded exactly
MODE_TOP = 20           # video modes 0..MODE_TOP-1 likewise
COLUMN_TOP = 80         # cursor columns 0..COLUMN_TOP-1 likewise

_QUOTED = set(' \t><|')


def dos_word(arg):
    """One argument as it must appear in the command tail."""
    if '"' in arg:
        raise ValueError('an argument with a double quote cannot be given: %r' % arg)
    if any(ch in _QUOTED for ch in arg) or arg == '':
        return '"' + arg + '"'
    return arg


def command_tail(args):
    """The tail the program receives: a space, then the words."""
    tail = ''.join(' ' + dos_word(a) for a in args)
    if len(tail.encode('latin-1')) > MAX_TAIL:
        raise ValueError('command tail over %d bytes: %r' % (MAX_TAIL, tail))
    return tail


def program_line(program, args, stdout_name):
    """A batch line running the program with its output in a file."""
    tail = command_tail(args).replace('%', '%%')
    return '%s%s > %s' % (program, tail, stdout_name)


def record_exit_status(file_name, top):
    """Lines that write the last exit status into file_name.

    The shell has no %errorlevel%; IF ERRORLEVEL n means "n or more", so each
    line tests one value between two bounds. A redirection on an IF line takes
    effect even when the test fails, so every line appends: only the true one
    writes anything.
    """
    lines = ['IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d >> %s' % (n, n + 1, n, file_name)
             for n in range(top)]
    lines.append('IF ERRORLEVEL %d ECHO %d-255 >> %s' % (top, top, file_name))
    return lines


def batch_bytes(lines):
    """The batch file: CR LF line ends, the bytes of the strings as they are."""
    return ''.join(line + '\r\n' for line in ['@ECHO OFF'] + lines).encode('latin-1')


# The clipboard of the stand-in System Manager (tests/platform/dos/support/system_manager_stand_in.S):
# a file per representation, and a file whose presence fails the open call.
REPRESENTATIONS = ('TEXT', 'GLEDBIN')
OPEN_REFUSED = 'SMOPEN.NG'


def representation_file(ident, name):
    """The file that holds a case's representation until the case runs."""
    return '%s.%s' % (ident, name[:3])


def clipboard_lines(case):
    """Lines that give the System Manager the case's clipboard."""
    lines = ['IF EXIST %s DEL %s' % (f, f)
             for f in [name + '.REP' for name in REPRESENTATIONS] + [OPEN_REFUSED]]
    for name in REPRESENTATIONS:
        if name not in case.clipboard.missing:
            lines.append('COPY %s %s.REP > NUL' % (representation_file(case.ident, name), name))
    if not case.clipboard.opens:
        lines.append('ECHO refused > %s' % OPEN_REFUSED)
    return lines


def table_batch(program, cases, end_marker, system_manager):
    """Runs every case, each with its output file and its status file. The
    System Manager program is started before the first case with a clipboard."""
    lines = []
    started = False
    for case in cases:
        if case.clipboard is not None:
            if not started:
                lines.append(system_manager)
                started = True
            lines += clipboard_lines(case)
        lines.append(program_line(program, case.args, case.ident + '.OUT'))
        lines += record_exit_status(case.ident + '.ST', STATUS_TOP)
    lines.append('ECHO done > %s' % end_marker)
    return batch_bytes(lines)


def screen_batch(program, mode_probe, cases, end_marker):
    """Runs each screen case, then records the video mode and waits for a key.

    The video mode before the first case is recorded in MODE.ST. After a case
    its status goes to <ident>.ST, the video mode to <ident>.VM, and the marker
    <ident>.END is written; PAUSE then holds the screen until a key comes.
    """
    lines = [mode_probe] + record_exit_status('MODE.ST', MODE_TOP)
    for case in cases:
        lines.append(program_line(program, case.args, case.ident + '.OUT'))
        lines += record_exit_status(case.ident + '.ST', STATUS_TOP)
        lines.append(mode_probe)
        lines += record_exit_status(case.ident + '.VM', MODE_TOP)
        lines.append('ECHO done > %s.END' % case.ident)
        lines.append('PAUSE')
    lines.append('ECHO done > %s' % end_marker)
    return batch_bytes(lines)


def console_batch(program, cursor_probe, runs, end_marker):
    """Runs each (ident, args) with standard output on the console, then
    records the cursor's column in <ident>.COL: 0 once the run ended its line."""
    lines = []
    for ident, args in runs:
        lines.append(program + command_tail(args).replace('%', '%%'))
        lines.append(cursor_probe)
        lines += record_exit_status(ident + '.COL', COLUMN_TOP)
    lines.append('ECHO done > %s' % end_marker)
    return batch_bytes(lines)


def read_status(path):
    """The number a status file holds, or a text saying why there is none."""
    try:
        with open(path, 'rb') as f:
            text = f.read().decode('latin-1').strip()
    except FileNotFoundError:
        return 'no status file'
    return int(text) if text.isdigit() else (text or 'empty status file')
