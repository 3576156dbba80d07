#!/usr/bin/env python3
"""Runs scripts/format.sh on small files made here and checks what it does to them.

Usage: format_cases.py PATH-TO-format.sh PATH-TO-.clang-format
"""

import os
import shutil
import subprocess
import sys
import tempfile

TABLE = '''#include <QTest>

void data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // a comment between rows stays with them
    QTest::newRow("one") << "x" << "y";
    QTest::newRow("two, longer") << "xx" << "yy";
    QTest::newRow("a // in a string") << "http://x" << "y";
    int   spaced  =  1;
}
'''
# Each case: name, file name, text written, what the file must read afterwards (a callable
# that returns a fault or None).


def table_rows_kept(text):
    for row in ('    QTest::newRow("one") << "x" << "y";', '    QTest::newRow("two, longer") << "xx" << "yy";',
                '    QTest::newRow("a // in a string") << "http://x" << "y";'):
        if row not in text.split('\n'):
            return 'row not kept on its line: ' + row
    if text.count('// clang-format off') != 1 or text.count('// clang-format on') != 1:
        return 'the rows are not guarded exactly once:\n' + text
    if '    int spaced = 1;' not in text:
        return 'the code outside the table was not formatted:\n' + text
    return None


def qml_whitespace(text):
    expected = 'import QtQuick\n\nItem {\n    width: 10\n}\n'
    return None if text == expected else 'QML reads %r' % text


CASES = [
    ('table rows stay one a line, the rest is formatted', 'tst_table.cpp', TABLE, table_rows_kept),
    ('QML: blanks at line ends, CRLF and a missing last line end', 'View.qml',
     'import QtQuick  \r\n\r\nItem {\t\r\n    width: 10\r\n}', qml_whitespace),
]


def run(script, *args):
    return subprocess.run(['bash', script, *args], capture_output=True, text=True)


def main():
    script, config = sys.argv[1], sys.argv[2]
    faults = []
    for name, file_name, text, judge in CASES:
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(config, os.path.join(d, '.clang-format'))
            path = os.path.join(d, file_name)
            with open(path, 'w', encoding='utf-8', newline='') as f:
                f.write(text)
            check = run(script, '--check', path)
            with open(path, encoding='utf-8', newline='') as f:
                unchanged = f.read() == text
            if check.returncode != 1 or 'run scripts/format.sh' not in check.stderr or not unchanged:
                faults.append('%s: --check on the unformatted file: exit %d, file %s, stderr %r'
                              % (name, check.returncode, 'unchanged' if unchanged else 'changed', check.stderr))
            first = run(script, path)
            if first.returncode != 0:
                faults.append('%s: format.sh exit %d: %s' % (name, first.returncode, first.stderr))
                continue
            with open(path, encoding='utf-8', newline='') as f:
                once = f.read()
            fault = judge(once)
            if fault:
                faults.append('%s: %s' % (name, fault))
            run(script, path)
            with open(path, encoding='utf-8', newline='') as f:
                if f.read() != once:
                    faults.append('%s: a second run changed the file again' % name)
            check = run(script, '--check', path)
            if check.returncode != 0:
                faults.append('%s: --check fails on the formatted file: %s%s' % (name, check.stdout, check.stderr))
    for f in faults:
        print('FAIL: ' + f)
    print('%d passed, %d failed' % (len(CASES) - len({f.split(':')[0] for f in faults}), len({f.split(':')[0] for f in faults})))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
