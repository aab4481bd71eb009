#!/usr/bin/env python3
"""The DOSBox check's own pieces: command lines, status lines, comparison, screen.

Runs without DOSBox: python3 tests/platform/dos/dosbox/harness_test.py
"""
import contextlib
import io
import os
import re
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import compare_runs  # noqa: E402
import dos_batch  # noqa: E402
import full_drives  # noqa: E402
import screen_check  # noqa: E402
import session  # noqa: E402


def split_tail(tail):
    """The argument vector a DOS C runtime makes of a tail: spaces separate, quotes group."""
    args, word, quoted, in_word = [], '', False, False
    for ch in tail:
        if ch == '"':
            quoted, in_word = not quoted, True
        elif ch == ' ' and not quoted:
            if in_word:
                args.append(word)
            word, in_word = '', False
        else:
            word, in_word = word + ch, True
    if in_word:
        args.append(word)
    return args


class CommandLines(unittest.TestCase):
    def test_every_case_comes_back_as_its_argument_vector(self):
        for case in cases.CASES + cases.SCREEN_CASES + cases.FULL_DRIVE_CASES:
            with self.subTest(case=case.ident):
                self.assertEqual(split_tail(dos_batch.command_tail(case.args)), list(case.args))

    def test_spaces_and_redirection_characters_are_quoted_and_percent_doubled(self):
        line = dos_batch.program_line('P.EXE', ('/ITa b', '/ITx>y', '/IT5%'), 'C.OUT')
        self.assertEqual(line, 'P.EXE "/ITa b" "/ITx>y" /IT5%% > C.OUT')

    def test_a_double_quote_or_an_overlong_tail_is_refused(self):
        with self.assertRaises(ValueError):
            dos_batch.command_tail(('/IT"',))
        with self.assertRaises(ValueError):
            dos_batch.command_tail(('/IT' + 'a' * 123,))
        self.assertEqual(len(dos_batch.command_tail(('/IT' + 'a' * 122,))), 126)

    def test_case_names_are_unique_short_and_write_distinct_files(self):
        idents = [c.ident for c in cases.CASES + cases.SCREEN_CASES + cases.FULL_DISK_CASES
                  + cases.FULL_DRIVE_CASES]
        self.assertEqual(len(idents), len(set(idents)))
        self.assertTrue(all(1 <= len(i) <= 8 and i.isalnum() and i.isupper() for i in idents))
        outputs = [n.upper() for c in cases.CASES + cases.SCREEN_CASES
                   for n in compare_runs.output_names(c.args)]
        self.assertEqual(len(outputs), len(set(outputs)))
        self.assertTrue(set(outputs).isdisjoint(n.upper() for n in cases.INPUT_FILES))

    def test_status_lines_test_one_value_each(self):
        lines = dos_batch.record_exit_status('X.ST', 3)
        self.assertEqual(lines, ['IF ERRORLEVEL 0 IF NOT ERRORLEVEL 1 ECHO 0 >> X.ST',
                                 'IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO 1 >> X.ST',
                                 'IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO 2 >> X.ST',
                                 'IF ERRORLEVEL 3 ECHO 3-255 >> X.ST'])

    def test_the_console_batch_leaves_standard_output_on_the_console(self):
        lines = dos_batch.console_batch('P.EXE', 'CUR.COM', [('A', ('/IT', 'a%b'))],
                                        'E.END').decode().split('\r\n')
        self.assertEqual(lines[1:3], ['P.EXE /IT a%%b', 'CUR.COM'])
        self.assertIn('IF ERRORLEVEL 38 IF NOT ERRORLEVEL 39 ECHO 38 >> A.COL', lines)
        self.assertEqual(lines[-2:], ['ECHO done > E.END', ''])

    def test_batch_lines_end_in_cr_lf_and_keep_high_bytes(self):
        data = dos_batch.batch_bytes(['ECHO \x8a\xbf'])
        self.assertEqual(data, b'@ECHO OFF\r\nECHO \x8a\xbf\r\n')

    def test_status_file_reading(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'A.ST')
            self.assertEqual(dos_batch.read_status(path), 'no status file')
            with open(path, 'wb') as f:
                f.write(b'2\r\n')
            self.assertEqual(dos_batch.read_status(path), 2)


class FullDrives(unittest.TestCase):
    def test_the_drives_are_mounted_after_c_and_before_the_batch_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'x.conf')
            session.write_config(path, '/c', 'RUN.BAT', 'RUN.GO', mounts=('imgmount a "/a.img" -t floppy',
                                                                'mount d "/d" -freesize 1'))
            autoexec = open(path).read().split('[autoexec]\n')[1].splitlines()
        self.assertEqual(autoexec, ['mount c "/c"', 'imgmount a "/a.img" -t floppy',
                                    'mount d "/d" -freesize 1', 'c:', 'echo started > RUN.GO',
                                    'call RUN.BAT', 'exit'])

    def test_each_case_writes_one_file_of_a_drive_that_has_its_old_files(self):
        for case in cases.FULL_DRIVE_CASES:
            with self.subTest(case=case.ident):
                letter, name = full_drives.target(case)
                self.assertIn(letter, cases.FULL_DRIVE_FILES)
                if case.replaced:
                    self.assertIn(name, cases.FULL_DRIVE_FILES[letter])


class Clipboard(unittest.TestCase):
    def test_representations_are_the_first_line_and_every_line_in_code_page_932(self):
        # 漢字 on the second line, CR LF, CR and LF alike
        got = cases.representations(b'one\r\n\xe6\xbc\xa2\xe5\xad\x97\rthree\nfour')
        self.assertEqual(got, {'TEXT': b'one',
                               'GLEDBIN': b'one\r\n\x8a\xbf\x8e\x9a\r\nthree\r\nfour'})

    def test_each_sized_case_serves_a_representation_of_its_size(self):
        sized = [c for c in cases.CASES if re.fullmatch(r'C[TG]\d+[AD]?', c.ident)]
        self.assertEqual(len(sized), 24)
        for case in sized:
            with self.subTest(case=case.ident):
                name = 'TEXT' if case.ident[1] == 'T' else 'GLEDBIN'
                size = int(re.search(r'\d+', case.ident).group())
                self.assertEqual(len(cases.representations(case.clipboard.text)[name]), size)

    def test_each_tag_bound_case_fills_the_tagged_text_or_passes_it_by_one(self):
        bound = [c for c in cases.CASES if re.fullmatch(r'B[TG][AD][01]', c.ident)]
        self.assertEqual(len(bound), 8)
        for case in bound:
            with self.subTest(case=case.ident):
                name = 'TEXT' if case.ident[1] == 'T' else 'GLEDBIN'
                tag = '/K' + case.ident[2]
                tagged = len(cases.representations(case.clipboard.text)[name]) + cases.TAG_BYTES[tag]
                self.assertEqual(tagged, 2048 + int(case.ident[3]))

    def test_no_clipboard_run_without_a_clipboard_comes_after_the_system_manager_started(self):
        # It would find the stand-in and its files of the case before.
        first = next(i for i, c in enumerate(cases.CASES) if c.clipboard is not None)
        self.assertEqual([c.ident for c in cases.CASES[first:] if c.clipboard is None
                          and any(a.upper() in ('/IB', '/IG') for a in c.args)], [])

    def test_a_missing_representation_is_looked_up_untraced(self):
        # The expected output puts "index NG" first, before any trace line.
        for case in cases.CASES:
            if case.clipboard is not None and case.clipboard.missing:
                self.assertNotIn('/D', [a.upper() for a in case.args], case.ident)

    def test_the_batch_gives_each_case_its_clipboard_and_starts_the_manager_once(self):
        table = (cases.Case('A', ('/ITa',), ''),
                 cases.Case('B', ('/IB',), '', clipboard=cases.Clipboard(b'x', missing=('TEXT',))),
                 cases.Case('C', ('/IG',), '', clipboard=cases.Clipboard(b'x', opens=False)))
        lines = dos_batch.table_batch('P.EXE', table, 'E.END', 'SM.COM').decode().split('\r\n')
        clear = ['IF EXIST TEXT.REP DEL TEXT.REP', 'IF EXIST GLEDBIN.REP DEL GLEDBIN.REP',
                 'IF EXIST SMOPEN.NG DEL SMOPEN.NG']
        b_at, c_at = lines.index('P.EXE /IB > B.OUT'), lines.index('P.EXE /IG > C.OUT')
        self.assertEqual(lines.count('SM.COM'), 1)
        self.assertLess(lines.index('P.EXE /ITa > A.OUT'), lines.index('SM.COM'))
        self.assertEqual(lines[lines.index('SM.COM') + 1:b_at],
                         clear + ['COPY B.GLE GLEDBIN.REP > NUL'])
        self.assertEqual(lines[c_at - 6:c_at],
                         clear + ['COPY C.TEX TEXT.REP > NUL', 'COPY C.GLE GLEDBIN.REP > NUL',
                                  'ECHO refused > SMOPEN.NG'])


class Comparison(unittest.TestCase):
    linux = compare_runs.Run(0, b'line\nnext\n', {'A.BMP': b'BM1234'})

    def test_the_dos_run_agrees_when_each_lf_is_cr_lf(self):
        dos = compare_runs.Run(0, b'line\r\nnext\r\n', {'A.BMP': b'BM1234'})
        self.assertEqual(compare_runs.compare(self.linux, dos), [])

    def test_each_of_the_three_differences_is_named(self):
        dos = compare_runs.Run(2, b'line\nnext\n', {'A.BMP': b'BM1235'})
        problems = compare_runs.compare(self.linux, dos)
        self.assertEqual(len(problems), 3)
        self.assertIn('exit status: Linux 0, DOS 2', problems[0])
        self.assertIn('standard output: first difference at byte 4 (0x4): expected 0d, got 0a',
                      problems[1])
        self.assertIn('BMP A.BMP: first difference at byte 5 (0x5): expected 34, got 35',
                      problems[2])

    def test_a_missing_or_extra_file_and_a_shorter_output_are_named(self):
        missing = compare_runs.compare(self.linux, compare_runs.Run(0, b'line\r\n',
                                                                    {'A.BMP': None}))
        self.assertIn('expected 6e, got end; lengths 12 and 6', missing[0])
        self.assertIn('not written by the DOS program', missing[1])
        extra = compare_runs.compare(compare_runs.Run(2, b'', {'A.BMP': None}),
                                     compare_runs.Run(2, b'', {'A.BMP': b'BM'}))
        self.assertEqual(extra, ['BMP A.BMP: left only by the DOS program'])

    def test_output_names_and_module_size_follow_the_options(self):
        self.assertEqual(compare_runs.output_names(('/ofa.bmp', '/OF', '/OFB.BMP')),
                         ['a.bmp', 'B.BMP'])
        self.assertEqual(compare_runs.module_size(('/S4', '/s1')), 1)
        with self.assertRaises(ValueError):
            compare_runs.module_size(('/S21',))


def bmp(pixels, palette=((0, 0, 0), (255, 255, 255))):
    """A bottom-up 1-bit BMP of rows of 0/1 palette indexes."""
    side = len(pixels)
    stride = (side + 31) // 32 * 4
    rows = b''
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, v in enumerate(row):
            bits[x // 8] |= v << (7 - x % 8)
        rows += bytes(bits)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack('<2sIHHI', b'BM', 62 + len(rows), 0, 0, 62)
    info = struct.pack('<IiiHHIIiiII', 40, side, side, 1, 1, 0, len(rows), 0, 0, 2, 0)
    return header + info + pal + rows


class Screen(unittest.TestCase):
    def test_bmp_pixels_are_read_top_down_through_the_palette(self):
        data = bmp([[1, 0], [0, 0]])
        side, light = screen_check.bmp_light_pixels(data)
        self.assertEqual(side, 2)
        self.assertEqual([light(0, 0), light(1, 0), light(0, 1)], [True, False, False])
        _, swapped = screen_check.bmp_light_pixels(
            bmp([[1, 0], [0, 0]], palette=((255, 255, 255), (0, 0, 0))))
        self.assertEqual([swapped(0, 0), swapped(1, 0)], [False, True])

    def test_version_from_the_bmp_width(self):
        self.assertEqual(compare_runs.symbol_version(bmp([[0] * 29] * 29), 1), 1)
        self.assertEqual(compare_runs.symbol_version(bmp([[0] * 177] * 177), 1), 38)


# A stand-in for dosbox: its first FAKE_DOSBOX_FAILURES starts fail, as SDL
# does without a display ("sdl": with DOSBox's line, "silent": without it),
# and exit with status 0; a later start runs the autoexec's marker line.
FAKE_DOSBOX = r"""
import os, re, sys
conf = open(sys.argv[sys.argv.index('-conf') + 1]).read()
with open(os.environ['FAKE_DOSBOX_STARTS'], 'a') as f:
    f.write('start\n')
starts = len(open(os.environ['FAKE_DOSBOX_STARTS']).read().split())
if starts <= int(os.environ['FAKE_DOSBOX_FAILURES']):
    if os.environ['FAKE_DOSBOX_HOW'] == 'sdl':
        print("Exit to error: Can't init SDL Couldn't open X11 display")
    sys.exit(0)
drive = re.search(r'mount c "(.*)"', conf).group(1)
marker = re.search(r'^echo started > (\S+)$', conf, re.M).group(1)
open(os.path.join(drive, marker), 'w').write('started\r\n')
"""


class FakeXServer:
    def __init__(self, env):
        self.environment = env

    def env(self, home):
        return dict(self.environment, HOME=home)


class DosBoxStart(unittest.TestCase):
    def test_the_state_of_a_start(self):
        table = (
            ((True, b"Can't init SDL", True, 99), 'started'),
            ((False, b"Exit to error: Can't init SDL", False, 0), 'failed'),
            ((False, b'CONFIG:Loading', True, 0), 'failed'),
            ((False, b'', False, session.START_SECONDS + 1), 'failed'),
            ((False, b'CONFIG:Loading', False, 1), 'starting'),
        )
        for args, state in table:
            with self.subTest(args=args):
                self.assertEqual(session.start_state(*args)[0], state)

    def start(self, failures, how):
        """Enters a DosBox on the stand-in; returns the starts it made and the
        CheckFailed it raised, if any."""
        with tempfile.TemporaryDirectory() as work:
            bin_dir, drive = os.path.join(work, 'bin'), os.path.join(work, 'drive')
            os.makedirs(bin_dir)
            os.makedirs(drive)
            with open(os.path.join(bin_dir, 'dosbox'), 'w') as f:
                f.write('#!%s\n%s' % (sys.executable, FAKE_DOSBOX))
            os.chmod(os.path.join(bin_dir, 'dosbox'), 0o755)
            starts = os.path.join(work, 'starts')
            env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ['PATH'],
                       FAKE_DOSBOX_STARTS=starts, FAKE_DOSBOX_FAILURES=str(failures),
                       FAKE_DOSBOX_HOW=how)
            box = session.DosBox(FakeXServer(env), work, drive, 'RUN.BAT', 'table3')
            box.retry_pause = 0
            error = None
            try:
                # Each start made again says so on standard output.
                with contextlib.redirect_stdout(io.StringIO()), box:
                    self.assertTrue(os.path.exists(os.path.join(drive, 'TABLE3.GO')))
            except session.CheckFailed as e:
                error = e
            with open(starts) as f:
                return len(f.read().split()), error

    def test_a_start_that_fails_is_made_again_until_the_batch_runs(self):
        for how in ('sdl', 'silent'):
            with self.subTest(how=how):
                self.assertEqual(self.start(2, how), (3, None))

    def test_a_start_that_always_fails_is_a_failed_check(self):
        made, error = self.start(session.START_TRIES, 'sdl')
        self.assertEqual(made, session.START_TRIES)
        self.assertRegex(str(error), 'did not start in %d tries: it could not open the X display'
                         % session.START_TRIES)


if __name__ == '__main__':
    unittest.main()
