#!/usr/bin/env python3
"""Keeps the rows of Qt Test data tables as they are written, one row a line.

clang-format 14 always breaks a line between two string literals streamed one after the other
(`<< "hello" << "world"`), so a table row of strings would become one cell a line. This wraps
each run of QTest::newRow / QTest::addRow statements that streams such literals in
`// clang-format off` and `// clang-format on`. A run that is wrapped already is left alone, so
running it again changes nothing.

Usage: guard-test-tables.py FILE...            rewrite the files in place
       guard-test-tables.py --stdout FILE      print the rewritten file
"""
import re
import sys

ROW = re.compile(r'^\s*QTest::(newRow|addRow)\(')
LITERALS = re.compile(r'"\s*<<\s*(?:u8|u|U|L)?"')
OFF = '// clang-format off'
ON = '// clang-format on'


def ends_statement(line):
    code = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)  # string literals may hold "//"
    return re.sub(r'//.*$', '', code).rstrip().endswith(';')


def guard(text):
    lines = text.split('\n')
    out = []
    i = 0
    guarded = False
    while i < len(lines):
        stripped = lines[i].strip()
        if stripped == OFF:
            guarded = True
        elif stripped == ON:
            guarded = False
        if guarded or not ROW.match(lines[i]):
            out.append(lines[i])
            i += 1
            continue
        # The run: row statements, with the comments between them.
        start = end = j = i
        while j < len(lines):
            if ROW.match(lines[j]):
                k = j
                while k < len(lines) and not ends_statement(lines[k]):
                    k += 1
                end = j = k + 1
            elif lines[j].strip().startswith('//'):
                k = j
                while k < len(lines) and lines[k].strip().startswith('//'):
                    k += 1
                if k < len(lines) and ROW.match(lines[k]):
                    j = k
                else:
                    break
            else:
                break
        run = lines[start:end]
        if LITERALS.search('\n'.join(run)):
            indent = re.match(r'^\s*', lines[start]).group(0)
            out.append(indent + OFF)
            out.extend(run)
            out.append(indent + ON)
        else:
            out.extend(run)
        i = end
    return '\n'.join(out)


def main(argv):
    if len(argv) == 2 and argv[0] == '--stdout':
        with open(argv[1], encoding='utf-8') as f:
            sys.stdout.write(guard(f.read()))
        return 0
    for path in argv:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        new = guard(text)
        if new != text:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(new)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
