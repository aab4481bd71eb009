"""The runs that the MS-DOS executable must answer exactly as the Linux program.

Each case is one argument vector. Both programs run it in a folder holding the
same input files; the DOS program gets it from a batch line built from the
vector (dos_batch.py). Names follow DOS rules: 8.3, upper case, so that the
same name means the same file on both sides. An argument is a str of
characters 0-255 that stand for its bytes (latin-1), so Shift_JIS bytes go in
as they are.
"""
from dataclasses import dataclass, field
from typing import Optional


@dataclass(frozen=True)
class Clipboard:
    """What the clipboard holds for a case.

    text is the desktop's clipboard (UTF-8) that the Linux program reads; the
    stand-in System Manager serves the DOS program the representations made of
    it as the desktop service makes them (representations()). A name in
    missing has no representation on DOS: its lookup fails with "index NG",
    which the desktop cannot give, so the DOS run must answer as the Linux
    run without a clipboard does after that line. With opens False the open
    call fails on DOS and the Linux program has no desktop.
    """
    text: bytes = b''
    missing: tuple = ()
    opens: bool = True


@dataclass(frozen=True)
class Case:
    ident: str                    # 1-8 characters: names <ident>.OUT, <ident>.ST
    args: tuple                   # the argument vector after the program name
    covers: str                   # what the case is there for
    version: Optional[int] = None  # symbol version the BMP must have (needs /Sn)
    clipboard: Optional[Clipboard] = None  # None: no System Manager on DOS, no desktop on Linux
    # The DOS run must leave no file of the names it gets (a device, a name
    # DOS refuses) and answer as the Linux run of linux_args (else args) does.
    unwritten: bool = False
    linux_args: Optional[tuple] = None


@dataclass(frozen=True)
class ScreenCase:
    ident: str
    args: tuple
    text: bytes                   # what both decoders must read off the screen
    covers: str
    reverse: bool = False


def _letters(count, seed):
    """A repeatable text of lower-case letters (byte mode throughout)."""
    state = seed
    out = bytearray()
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(ord('a') + (state >> 16) % 26)
    return bytes(out)


def _alphanumerics(count, seed):
    """A repeatable text of the 44 alphanumeric-mode characters other than %."""
    chars = b'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $*+-./:'
    state = seed
    out = bytearray()
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(chars[(state >> 16) % len(chars)])
    return bytes(out)


def _digits(count):
    """A repeatable text of digits (numeric mode throughout)."""
    return bytes(ord('0') + (i * 7 + 3) % 10 for i in range(count))


def representations(text):
    """The clipboard's "TEXT" (up to the first line break) and "GLEDBIN" (every
    line break as CR LF), in code page 932, of a UTF-8 text."""
    lines = text.decode('utf-8').replace('\r\n', '\n').replace('\r', '\n').split('\n')
    return {'TEXT': lines[0].encode('cp932'), 'GLEDBIN': '\r\n'.join(lines).encode('cp932')}


def _lines(count, seed):
    """A repeatable multi-line UTF-8 text whose GLEDBIN has count bytes: lines
    of letters and kanji (漢字テキスト) ending in LF, which becomes CR LF."""
    kanji = '\u6f22\u5b57\u30c6\u30ad\u30b9\u30c8'.encode('utf-8')
    out, size, n = bytearray(), 0, 0
    while size < count:
        line = _letters(40, seed + n) + (kanji if n % 2 else b'')
        line_size = len(representations(line)['GLEDBIN'])
        if size + line_size + 2 > count:
            out += _letters(count - size, seed)
            break
        out += line + b'\n'
        size, n = size + line_size + 2, n + 1
    return bytes(out)


def _clipboard_cases():
    """TEXT and GLEDBIN of 0, 1, 2046 (the buffer full) and 2047 bytes, each
    with no tag, the AU tag and the DoCoMo tag."""
    texts = {
        'T': {0: b'\nthe second line', 1: b'a\nb', 2046: _letters(2046, 5) + b'\nnext line',
              2047: _letters(2047, 6) + b'\nnext line'},
        'G': {0: b'', 1: b'g', 2046: _lines(2046, 7), 2047: _lines(2047, 8)},
    }
    made = []
    for kind, option in (('T', '/IB'), ('G', '/IG')):
        for size, text in texts[kind].items():
            for tag in ('', '/KA', '/KD'):
                ident = 'C%s%d%s' % (kind, size, tag[2:])
                made.append(Case(ident, (option,) + ((tag,) if tag else ()) + ('/OF%s.BMP' % ident,),
                                 '%s of %d bytes%s' % (option, size, ', ' + tag if tag else ''),
                                 clipboard=Clipboard(text)))
    return tuple(made)



# The tags' own bytes: "MAILTO:" LF "BODY:" before the text; "MATMSG:TO:;SUB:;BODY:"
# before it and ";;" after it.
TAG_BYTES = {'/KA': 13, '/KD': 23}


def _tag_bound_cases():
    """Clipboard texts that fill the 2048 bytes of a tagged text exactly, and
    one byte more, with each tag and from each representation."""
    made = []
    for kind, option in (('T', '/IB'), ('G', '/IG')):
        for tag, tag_bytes in TAG_BYTES.items():
            for extra in (0, 1):
                size = 2048 - tag_bytes + extra
                text = _letters(size, 9 + extra) + (b'\nnext line' if kind == 'T' else b'')
                ident = 'B%s%s%d' % (kind, tag[2], extra)
                made.append(Case(ident, (option, tag, '/OF%s.BMP' % ident),
                                 '%s of %d bytes, %s: %d bytes with the tag' % (option, size, tag, size + tag_bytes),
                                 clipboard=Clipboard(text)))
    return tuple(made)

# 漢字テキスト
KANJI = b'\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67'
# 日本語のテキスト、ＡＢＣ１２３
KANJI_LONG = (b'\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67'
              b'\x81\x41\x82\x60\x82\x61\x82\x62\x82\x50\x82\x51\x82\x52')
# QRコード
QR_CODE_WORD = b'\x51\x52\x83\x52\x81\x5b\x83\x68'

INPUT_FILES = {
    'KANJI.TXT': KANJI_LONG + b'\r\n',
    'MIXED.TXT': b'ABC123456789' + KANJI + b'abc def ' + QR_CODE_WORD + b'0123\r\n',
    # CR bytes are dropped, the LF kept; Ctrl-Z ends the text.
    'CRLF.TXT': b'abc\r\nde\r\nlast line\r\n\x1aafter the end\r\n',
    'NOEOL.TXT': b'two\r\nlines',
    'EMPTY.TXT': b'',
    # Lengths between the capacities of the version before and the version
    # named, at level L up to version 27 and at level H beyond: the DOS build
    # reads no more of a file than its heap holds (the README gives the bound).
    'L7.TXT': _letters(145, 7),
    'L10.TXT': _letters(250, 10),
    'L20.TXT': _letters(830, 20),
    'L27.TXT': _letters(1420, 27),
    'H38.TXT': _letters(1110, 38),
    'A38.TXT': _alphanumerics(1620, 38),
    'K38.TXT': (KANJI_LONG * 50)[:1380],
    'H39.TXT': _letters(1140, 38),
    'OVER.TXT': _letters(1300, 1),
    'BIG.TXT': _letters(3100, 1),
    'BIG40K.TXT': _letters(40000, 2),    # more than a 16-bit signed length holds
    'BIG70K.TXT': _letters(70000, 3),    # more than a 16-bit size holds
    'LONGLINE.TXT': _letters(150, 3) + b'\r\n' + _letters(20, 4) + b'\r\n',
    'SCREEN.TXT': b'TARVO ' + KANJI + b' DOS\r\n',
    # Texts a version 38 symbol holds at level L, from files longer than the
    # DOS heap: lines of four letters and CR LF, 3173 bytes and 2645 of text;
    # digits, with and without a line end; a file whose text Ctrl-Z ends.
    'LINES.TXT': b'abcd\r\n' * 528 + b'abcde',
    'D6479.TXT': _digits(6479),
    'D6470.TXT': _digits(6470) + b'\r\n',
    'CTRLZ.TXT': b'Hello\x1a' + _letters(8000, 4),
}

# Folders that both runs find beside the input files.
INPUT_FOLDERS = ('SUBDIR',)

CASES = (
    # The four modes.
    Case('MN', ('/IT01234567890123456789', '/OFMN.BMP'), 'numeric mode'),
    Case('MA', ('/ITHELLO WORLD $%*+-./:', '/OFMA.BMP'),
         'alphanumeric mode, a space and % in the line'),
    Case('MB', ('/IThello, world!', '/OFMB.BMP'), 'byte mode'),
    Case('MK', ('/IFKANJI.TXT', '/OFMK.BMP'), 'kanji mode from a file'),
    Case('MK2', ('/IT' + KANJI.decode('latin-1'), '/OFMK2.BMP'), 'kanji bytes on the batch line'),
    Case('MX', ('/IFMIXED.TXT', '/OFMX.BMP', '/S2'), 'mixed segments'),
    Case('MQ', ('/ITa>b<c|d', '/OFMQ.BMP'), '> < | inside quotes'),
    # The four levels.
    Case('L0', ('/L0', '/ITLEVEL L', '/OFL0.BMP'), 'level L'),
    Case('L1', ('/L1', '/ITLEVEL M', '/OFL1.BMP'), 'level M'),
    Case('L2', ('/L2', '/ITLEVEL Q', '/OFL2.BMP'), 'level Q'),
    Case('L3', ('/L3', '/ITLEVEL H', '/OFL3.BMP'), 'level H'),
    # Versions, automatic from the text's length and requested.
    Case('V1', ('/ITv1', '/OFV1.BMP', '/S1'), 'version 1', version=1),
    Case('V7', ('/L0', '/IFL7.TXT', '/OFV7.BMP', '/S1'), 'version 7, automatic', version=7),
    Case('V10', ('/L0', '/IFL10.TXT', '/OFV10.BMP', '/S1'), 'version 10, automatic', version=10),
    Case('V20', ('/L0', '/IFL20.TXT', '/OFV20.BMP', '/S1'), 'version 20, automatic', version=20),
    Case('V27', ('/L0', '/IFL27.TXT', '/OFV27.BMP', '/S1'), 'version 27, automatic', version=27),
    Case('V38', ('/L3', '/IFH38.TXT', '/OFV38.BMP', '/S1'), 'version 38, automatic', version=38),
    Case('V38A', ('/L3', '/IFA38.TXT', '/OFV38A.BMP', '/S1'), 'version 38, alphanumeric text',
         version=38),
    Case('V38K', ('/L3', '/IFK38.TXT', '/OFV38K.BMP', '/S1'), 'version 38, kanji text',
         version=38),
    Case('V7R', ('/V7', '/ITshort', '/OFV7R.BMP', '/S1'), 'version 7 requested', version=7),
    Case('V20R', ('/V20', '/L3', '/ITshort', '/OFV20R.BMP', '/S1'), 'version 20 requested',
         version=20),
    Case('V38S', ('/V38', '/ITv38', '/OFV38S.BMP', '/S1'), 'version 38 with a short text',
         version=38),
    Case('VX', ('/V1', '/L0', '/IFL10.TXT', '/OFVX.BMP', '/S1'), 'a requested version grows',
         version=10),
    Case('VEN', ('/V1', '/EN', '/IFL10.TXT', '/OFVEN.BMP'), '/EN: no larger version'),
    # Masks: fixed and automatic.
    *(Case('K%d' % m, ('/M%d' % m, '/ITmask %d' % m, '/OFK%d.BMP' % m), 'mask %d' % m)
      for m in range(8)),
    Case('KA0', ('/ITautomatic mask', '/OFKA0.BMP'), 'automatic mask'),
    Case('KX', ('/M9', '/ITmask out of range', '/OFKX.BMP'), 'mask out of range: automatic'),
    # Rendering.
    Case('R', ('/R', '/ITreverse', '/OFR.BMP'), 'reversed'),
    Case('S1', ('/S1', '/ITsize one', '/OFS1.BMP'), 'module size 1'),
    Case('S4', ('/S4', '/ITsize four', '/OFS4.BMP'), 'module size 4'),
    Case('S20', ('/S20', '/ITsize twenty', '/OFS20.BMP'), 'module size 20'),
    Case('S0', ('/S0', '/ITsize zero', '/OFS0.BMP'), 'module size out of range: 2'),
    Case('LC', ('/itlower case', '/ofLC.BMP', '/l2', '/s3', '/r'), 'option letters in lower case'),
    # Mail-launch tags.
    Case('TA', ('/KA', '/ITbody', '/OFTA.BMP'), 'AU tag'),
    Case('TD', ('/KD', '/ITbody', '/OFTD.BMP'), 'DoCoMo tag'),
    Case('TAF', ('/KA', '/IFCRLF.TXT', '/OFTAF.BMP'), 'AU tag: line feeds of a file become spaces'),
    Case('TDF', ('/KD', '/IFKANJI.TXT', '/OFTDF.BMP'), 'DoCoMo tag around kanji'),
    Case('TAE', ('/KA', '/IFEMPTY.TXT', '/OFTAE.BMP'), 'AU tag around an empty file'),
    # Text files.
    Case('F1', ('/IFCRLF.TXT', '/OFF1.BMP'), 'CR LF and Ctrl-Z'),
    Case('F2', ('/IFNOEOL.TXT', '/OFF2.BMP'), 'last line without a line feed'),
    Case('F3', ('/IFLONGLINE.TXT', '/OFF3.BMP'), 'a line read in two pieces'),
    Case('F4', ('/L0', '/IFLINES.TXT', '/OFF4.BMP', '/S1'), '3173 bytes of 6-byte CR LF lines',
         version=38),
    Case('F5', ('/L0', '/IFD6479.TXT', '/OFF5.BMP', '/S1'), '6479 digits, what version 38 holds',
         version=38),
    Case('F6', ('/L0', '/IFD6470.TXT', '/OFF6.BMP', '/S1'), '6470 digits and CR LF', version=38),
    Case('F7', ('/IFCTRLZ.TXT', '/OFF7.BMP'), 'Hello, Ctrl-Z and 8000 bytes after it'),
    # The trace.
    Case('D1', ('/D', '/ITHello World', '/OFD1.BMP'), 'trace of every argument and the text'),
    Case('D2', ('/ITabc', '/OFD2.BMP', '/D'), 'trace switched on last'),
    Case('D3', ('/D', '/KA', '/IFCRLF.TXT', '/OFD3.BMP'), 'trace of a file read'),
    Case('D4', ('/D', '/IT' + KANJI.decode('latin-1'), '/OFD4.BMP', '/S1'),
         'trace echoing kanji bytes'),
    Case('D5', ('/D', '/IFNOFILE.TXT', '/OFD5.BMP'), 'trace of a missing file'),
    Case('D6', ('/D', '/V39', '/ITabc', '/OFD6.BMP'), 'trace of version 39'),
    Case('D7', ('/D',), 'trace with no input and no output'),
    # Errors.
    Case('E1', (), 'no arguments'),
    Case('E2', ('/ITabc',), 'no output'),
    Case('E3', ('/IFNOFILE.TXT', '/OFE3.BMP'), 'a missing input file'),
    Case('E4', ('/L3', '/IFOVER.TXT', '/OFE4.BMP'), 'a text over capacity'),
    Case('E4B', ('/L0', '/IFBIG.TXT', '/OFE4B.BMP'), 'a text of 3100 bytes'),
    Case('E5', ('/V39', '/ITabc', '/OFE5.BMP'), 'version 39 requested'),
    Case('E6', ('/L3', '/IFH39.TXT', '/OFE6.BMP'), 'a text that needs version 39'),
    Case('E7', ('/V40', '/ITabc', '/OFE7.BMP'), 'version 40 requested'),
    Case('E8', ('/IT', '/OFE8.BMP'), 'an empty text'),
    Case('E9', ('/IFEMPTY.TXT', '/OFE9.BMP'), 'an empty file'),
    Case('E10', ('/OFE10.BMP',), 'no input'),
    Case('E11', ('ignored', '/X', '/ITabc'), 'arguments that are no options'),
    Case('E12', ('/IFBIG40K.TXT', '/OFE12.BMP'), 'a file of 40000 bytes'),
    Case('E13', ('/IFBIG70K.TXT', '/OFE13.BMP'), 'a file of 70000 bytes'),
    # The BMP file cannot be written: no partial file, no screen, status 3.
    Case('W1', ('/ITabc', '/OFNODIR/W1.BMP'), 'a BMP file in a missing folder'),
    Case('W2', ('/ITabc', '/OFSUBDIR'), 'a BMP file named like a folder'),
    Case('W3', ('/ITabc', '/OC', '/OFNODIR/W3.BMP'), 'no BMP file: the screen is not drawn'),
    Case('W4', ('/D', '/ITabc', '/OFNODIR/W4.BMP'), 'no BMP file, traced'),
    # The clipboard: there is none in DOSBox, nor on Linux without a display.
    Case('B1', ('/IB', '/OFB1.BMP'), '/IB without a clipboard'),
    Case('B2', ('/IG', '/OFB2.BMP'), '/IG without a clipboard'),
    Case('B3', ('/IB', '/KA', '/OFB3.BMP'), '/IB without a clipboard, AU tag alone'),
    Case('B4', ('/D', '/IG', '/KD', '/OFB4.BMP'), '/IG traced, DoCoMo tag alone'),
    # DOS devices are written directly; a wildcard names no file.
    *(Case('DV%d' % n, ('/ITdevice', '/OF' + name), 'the device %s' % name, unwritten=True)
      for n, name in enumerate(('NUL', 'NUL.BMP', 'C:\\NUL', 'CON', 'PRN', 'LPT1'), 1)),
    # A device as input is an empty file, as /dev/null is on Linux: a tag alone is encoded.
    *(Case('IN%d' % n, ('/IF' + name,) + tag + ('/OFIN%d.BMP' % n,),
           'the device %s as input%s' % (name, ', ' + tag[0] if tag else ''),
           linux_args=('/IF/dev/null',) + tag + ('/OFIN%d.BMP' % n,))
      for n, (name, tag) in enumerate((('NUL', ('/KA',)), ('PRN', ('/KA',)), ('NUL', ('/KD',)),
                                        ('PRN', ('/KD',)), ('CON', ('/KA',)), ('NUL', ())), 1)),
    Case('WC1', ('/ITabc', '/OF*.BMP'), 'a * in the name: refused', unwritten=True,
         linux_args=('/ITabc', '/OFNODIR/WC1.BMP')),
    Case('WC2', ('/ITabc', '/OFW?.BMP'), 'a ? in the name: refused', unwritten=True,
         linux_args=('/ITabc', '/OFNODIR/WC2.BMP')),
    # The stand-in System Manager is there from the first of these cases on.
    *_clipboard_cases(),
    *_tag_bound_cases(),
    Case('CN1', ('/IB', '/OFCN1.BMP'), '/IB: no TEXT representation',
         clipboard=Clipboard(b'line one\nline two', missing=('TEXT',))),
    Case('CN2', ('/IG', '/KA', '/OFCN2.BMP'), '/IG, AU tag: no GLEDBIN representation',
         clipboard=Clipboard(b'line one\nline two', missing=('GLEDBIN',))),
    Case('CF1', ('/IB', '/OFCF1.BMP'), '/IB: the open call fails',
         clipboard=Clipboard(b'text', opens=False)),
    Case('CF2', ('/D', '/IG', '/KD', '/OFCF2.BMP'), '/IG traced, DoCoMo tag: the open call fails',
         clipboard=Clipboard(b'text', opens=False)),
)


# バイトのテキストにはメモリが足りません
NOT_ENOUGH_MEMORY = (b'\x83\x6f\x83\x43\x83\x67\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc9\x82\xcd'
                     b'\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1')
# パラメータNG。入力、出力指定不足。02。
MISSING_INPUT_OR_OUTPUT = (b'\x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5e' b'NG'
                           b'\x81\x42\x93\xfc\x97\xcd\x81\x41\x8f\x6f\x97\xcd\x8e\x77\x92\xe8'
                           b'\x95\x73\x91\xab\x81\x42' b'02' b'\x81\x42')


# The DOS heap, with the room lent to it, bounds an input file; the build has
# the bound in its map (__input_file_most_bytes). A file of 2699 bytes, what
# version 38 holds at level L, must fit, and so must the largest the bound
# allows, digits, which no symbol holds. One byte more and the heap cannot
# take the text: the DOS program alone says so, where the Linux program
# refuses it as too long.
def heap_bound_cases(bound):
    """The input files and cases at the input-file bound of the DOS build, and
    for the DOS-only case the exit status and output (LF) it must give."""
    files = {'F2699.TXT': _letters(2699, 5), 'FMOST.TXT': _digits(bound),
             'FOVER.TXT': _digits(bound + 1)}
    runs = (Case('F2699', ('/L0', '/IFF2699.TXT', '/OFF2699.BMP', '/S1'),
                 'a file of 2699 bytes, version 38 at level L', version=38),
            Case('FMOST', ('/IFFMOST.TXT', '/OFFMOST.BMP', '/S1'),
                 'the largest file the DOS heap takes, %d digits' % bound),
            Case('FOVER', ('/IFFOVER.TXT', '/OFFOVER.BMP'),
                 'one byte past the DOS heap: not enough memory, no input'))
    dos_only = {'FOVER': (1, b'%d' % (bound + 1) + NOT_ENOUGH_MEMORY + b' \n' + MISSING_INPUT_OR_OUTPUT)}
    return files, runs, dos_only


SCREEN_CASES = (
    ScreenCase('O1', ('/ITHello', '/OC'), b'Hello', 'the screen alone'),
    ScreenCase('O2', ('/ITTARVO ' + KANJI.decode('latin-1') + ' DOS', '/OC', '/OFO2.BMP', '/S3'),
               b'TARVO ' + KANJI + b' DOS', 'screen and file, kanji, module size 3'),
    ScreenCase('O3', ('/R', '/OC', '/IThttp://example.com/'), b'http://example.com/',
               'the screen reversed', reverse=True),
    ScreenCase('O4', ('/IFSCREEN.TXT', '/OC', '/S2'), b'TARVO ' + KANJI + b' DOS\n',
               'the screen with a text file'),
    # 29 modules of 7 pixels: the last 3 of 203 rows, quiet zone, fall off the screen.
    ScreenCase('O5', ('/D', '/OC', '/S7', '/ITcut'), b'cut', 'traced, cut at row 200'),
)

# A session whose files cannot grow past FULL_DISK_BYTES, as on a full disk:
# DOSBox takes a write into its cache and reports it done, and loses it when
# the file is closed, or it reports a write that falls short. The Linux
# program runs under the same bound. The old files are there before each run
# and must stay as they were.
FULL_DISK_BYTES = 1024
FULL_DISK_OLD_FILES = {
    'FD1.BMP': b'the old image of FD1\r\n',
    'FD2.BMP': b'the old image of FD2\r\n',
}
FULL_DISK_CASES = (
    Case('FD1', ('/ITabc', '/OFFD1.BMP'), 'one write, lost at the close: the old file stays'),
    Case('FD2', ('/ITabc', '/S10', '/OFFD2.BMP'), 'a write that falls short: the old file stays'),
    Case('FD3', ('/ITabc', '/OFFD3.BMP'), 'no old file: no file is left'),
)


@dataclass(frozen=True)
class FullDriveCase:
    """A run that writes onto a drive with little room (below). Replaced:
    the file must end as the Linux program's BMP of the name, with its status
    and output. Else the run must fail as a Linux run whose file cannot be
    made does, the old file (or none) left as it was."""
    ident: str
    args: tuple
    covers: str
    replaced: bool


# A: a 1.44 MB floppy with FLOPPY_FREE_BYTES free beside its files and a
# filler; B: a 720 KB floppy whose root folder is full, its ROOT_ENTRIES
# entries its files and fillers; D: a host folder that DOSBox says has
# SMALL_DRIVE_MEGABYTES free. DOSBox's FAT driver cuts no file at a write of
# no bytes, so an old file cut to a shorter image is checked on D:.
FLOPPY_FREE_BYTES = 4096
ROOT_ENTRIES = 112
SMALL_DRIVE_MEGABYTES = 1
FULL_DRIVE_FILES = {
    'A': {'BIG.BMP': _letters(65198, 11), 'OLDS.BMP': _letters(2000, 12)},
    'B': {'OLD.BMP': _letters(1918, 13), 'OLD2.BMP': _letters(100, 14)},
    'D': {'BIGOLD.BMP': _letters(2000000, 15)},
}
FULL_DRIVE_CASES = (
    FullDriveCase('FL1', ('/ITHello', '/V38', '/L0', '/OFA:\\BIG.BMP'),
                  'a floppy with 4 KB free: the image over an old file as long', True),
    FullDriveCase('FL2', ('/ITHello', '/S8', '/OFA:\\OLDS.BMP'),
                  'a floppy with 4 KB free: an image longer than the old file is refused', False),
    FullDriveCase('FR1', ('/ITHello', '/OFB:\\OLD.BMP'),
                  'a full root folder: the image over an old file as long', True),
    FullDriveCase('FR2', ('/ITHello', '/S8', '/OFB:\\OLD2.BMP'),
                  'a full root folder: an image longer than the old file is refused', False),
    FullDriveCase('FR3', ('/ITHello', '/OFB:\\NEW.BMP'), 'a full root folder: no new name', False),
    FullDriveCase('FS1', ('/ITHello', '/V38', '/S20', '/OFD:\\BIGOLD.BMP'),
                  'a drive with 1 MB free: the image of 1571822 bytes over an old file of 2000000, cut',
                  True),
)
