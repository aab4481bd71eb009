#!/usr/bin/env python3
"""Makes the C++ texts of app/messages.catalogue.

    messages_catalogue.py CATALOGUE HEADER OWN_CPP ENGLISH_CPP

The catalogue is UTF-8 text, one entry per message:

    # comment lines, kept above the entry's declarations
    MessageCapacityOver
      ja "ＱＲコードの容量をオーバーしています。"
      en "The text is more than a QR Code can hold.\\n"

An entry's name stands alone at the start of a line; each text below it is
indented and begins with its language: "ja" the program's own Japanese,
stored as the code-page-932 bytes that iconv -f UTF-8 -t CP932 makes of it;
"en" its English twin, plain ASCII, named NameEnglish; "all" a text that is
the same in every language. A text is in double quotes, with \\n for a line
feed, \\" and \\\\. A name written Name[CountName] is a list: its texts of
one language in order, their number CountName (CountNameEnglish for the
English list, NameEnglish).

HEADER declares every text; OWN_CPP holds the Japanese texts and those of
every language, ENGLISH_CPP the English ones and MessageTwins, the entries
with one Japanese and one English text, so that a machine without English
links the first alone.
"""

import re
import subprocess
import sys

LANGUAGES = ('ja', 'en', 'all')
ESCAPES = {'n': '\n', '"': '"', '\\': '\\'}


class Entry:
    def __init__(self, name, count, comments, line):
        self.name = name
        self.count = count  # the count's name for a list, else None
        self.comments = comments
        self.line = line
        self.texts = {language: [] for language in LANGUAGES}


def fail(path, line, why):
    sys.exit('%s:%d: %s' % (path, line, why))


def unquote(path, line, quoted):
    if len(quoted) < 2 or quoted[0] != '"' or quoted[-1] != '"':
        fail(path, line, 'a text stands in double quotes')
    body = quoted[1:-1]
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                fail(path, line, 'only \\n, \\" and \\\\ are escapes')
            out.append(ESCAPES[body[i + 1]])
            i += 2
            continue
        if c == '"':
            fail(path, line, 'a quote inside a text is written \\"')
        out.append(c)
        i += 1
    return ''.join(out)


def read_catalogue(path):
    entries = []
    comments = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if line.strip() == '':
                comments = []
                continue
            if line.startswith('#'):
                comments.append(line[1:].strip())
                continue
            if not line[0].isspace():
                m = re.fullmatch(r'([A-Za-z][A-Za-z0-9]*)(?:\[([A-Za-z][A-Za-z0-9]*)\])?', line)
                if m is None:
                    fail(path, number, 'an entry begins with its name')
                entries.append(Entry(m.group(1), m.group(2), comments, number))
                comments = []
                continue
            language, _, quoted = line.strip().partition(' ')
            if not entries or language not in LANGUAGES:
                fail(path, number, 'a text follows an entry and begins with ja, en or all')
            entries[-1].texts[language].append(unquote(path, number, quoted.strip()))
    for e in entries:
        counts = [len(e.texts[language]) for language in LANGUAGES]
        if sum(counts) == 0:
            fail(path, e.line, e.name + ' has no text')
        if e.texts['all'] and (e.texts['ja'] or e.texts['en']):
            fail(path, e.line, e.name + ': a text of every language stands alone')
        if e.count is None and max(counts) > 1:
            fail(path, e.line, e.name + ': several texts make a list, Name[CountName]')
        if e.texts['en'] and not e.texts['en'][0].isascii():
            fail(path, e.line, e.name + ': English is plain ASCII')
    return entries


def to_cp932(path, entries):
    """Every Japanese text as code-page-932 bytes, by one run of iconv."""
    texts = [t for e in entries for t in e.texts['ja']]
    joined = '\0'.join(texts).encode('utf-8')
    result = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP932'], input=joined,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit('%s: iconv -f UTF-8 -t CP932 failed: %s' % (path, result.stderr.decode(errors='replace')))
    pieces = result.stdout.split(b'\0')
    if len(pieces) != len(texts):
        sys.exit('%s: iconv gave %d texts for %d' % (path, len(pieces), len(texts)))
    return iter(pieces)


def literal(data):
    """A C++ string literal of the bytes: printable ASCII as it is, every
    other byte as a hex escape, a literal broken where a hex digit follows."""
    out = ['"']
    after_hex = False
    for byte in data:
        c = chr(byte)
        if 0x20 <= byte < 0x7F and c not in '"\\?':
            if after_hex and c in '0123456789abcdefABCDEF':
                out.append('" "')
            out.append(c)
            after_hex = False
        elif c == '\n':
            out.append('\\n')
            after_hex = False
        else:
            out.append('\\x%02x' % byte)
            after_hex = True
    out.append('"')
    return ''.join(out)


def comment_lines(entry, indent=''):
    return [indent + ('// ' + c if c else '//') for c in entry.comments]


def declarations(entry):
    lines = comment_lines(entry)
    for language, suffix in (('ja', ''), ('all', ''), ('en', 'English')):
        texts = entry.texts[language]
        if not texts:
            continue
        if entry.count is None:
            lines.append('extern const char %s%s[];' % (entry.name, suffix))
        else:
            lines.append('constexpr int16_t %s%s = %d;' % (entry.count, suffix, len(texts)))
            lines.append('extern const char* const %s%s[%s%s];' % (entry.name, suffix, entry.count, suffix))
    return lines


def definition(entry, language, suffix, stored):
    if entry.count is None:
        return ['const char %s%s[] = %s;' % (entry.name, suffix, literal(stored[0]))]
    lines = ['const char* const %s%s[%s%s] = {' % (entry.name, suffix, entry.count, suffix)]
    lines += ['    %s,' % literal(s) for s in stored]
    lines.append('};')
    return lines


HEAD = '// Made by the build from app/messages.catalogue, where the texts are read and changed.'


def write(path, lines):
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    catalogue, header, own_cpp, english_cpp = sys.argv[1:]
    entries = read_catalogue(catalogue)
    cp932 = to_cp932(catalogue, entries)

    head = [HEAD, '#pragma once', '', '#include <cstdint>', '', 'namespace tarvo {', '']
    body = []
    for e in entries:
        body += declarations(e) + ['']
    write(header, head + body + ['}  // namespace tarvo'])

    own = [HEAD, '#include "app/messages.h"', '', 'namespace tarvo {', '']
    english = [HEAD, '#include "app/messages.h"', '', 'namespace tarvo {', '']
    twins = []
    for e in entries:
        japanese = [next(cp932) for _ in e.texts['ja']]
        if japanese:
            own += definition(e, 'ja', '', japanese)
        if e.texts['all']:
            own += definition(e, 'all', '', [t.encode('ascii') for t in e.texts['all']])
        if e.texts['en']:
            english += definition(e, 'en', 'English', [t.encode('ascii') for t in e.texts['en']])
            if e.count is None and japanese:
                twins.append('    {%s, %sEnglish},' % (e.name, e.name))
    english += ['', 'const MessageTwin MessageTwins[] = {'] + twins + ['};']
    english.append('const int16_t MessageTwinCount = %d;' % len(twins))
    write(own_cpp, own + ['', '}  // namespace tarvo'])
    write(english_cpp, english + ['', '}  // namespace tarvo'])


if __name__ == '__main__':
    main()
