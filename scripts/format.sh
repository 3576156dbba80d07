#!/usr/bin/env bash
# Formats the tree in place: C++ with clang-format 14 and .clang-format (the rows of Qt Test
# data tables kept one a line: scripts/lib/guard-test-tables.py), QML's whitespace (trailing
# blanks, CRLF line ends, a missing last line end). Run it before committing; running it again
# changes nothing.
#
# Usage: scripts/format.sh            format every tracked C++ and QML file
#        scripts/format.sh --check    change nothing; list the files that are not formatted,
#                                     show the changes, exit 1 when there is any
#        scripts/format.sh FILE...    format (or with --check, check) only these files
#
# QML is not run through qmlformat: the one in Qt 6.4 drops the value of
# `pragma ComponentBehavior: Bound` (the file then means something else), adds a semicolon to
# every statement and quotes object keys, so its output is neither sound nor this tree's style.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

check=0
files=()
for a in "$@"; do
  case "$a" in
    --check) check=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "format.sh: unknown option $a" >&2; exit 2 ;;
    *) files+=("$a") ;;
  esac
done

# One version of clang-format: another version formats the same file differently.
clang_format=""
for c in clang-format-14 clang-format; do
  if command -v "$c" >/dev/null 2>&1 && "$c" --version | grep -q 'version 14\.'; then
    clang_format=$(command -v "$c")
    break
  fi
done
if [ -z "$clang_format" ]; then
  echo "format.sh: clang-format 14 not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if [ ${#files[@]} -eq 0 ]; then
  if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git -C "$here" ls-files --cached --others --exclude-standard -- \
      '*.cpp' '*.h' '*.qml' | LC_ALL=C sort -u)
  else
    mapfile -t files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.qml' \) \
      | LC_ALL=C sort)
  fi
fi
cpp=()
qml=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp|*.h) cpp+=("$f") ;;
    *.qml) qml+=("$f") ;;
  esac
done

# QML whitespace: no blanks at line ends, LF line ends, a line end after the last line.
qml_fix() { sed -e 's/\r$//' -e 's/[ \t]*$//' -e '$a\' "$1"; }

jobs=${JOBS:-$(nproc)}
if [ "$check" = 0 ]; then
  if [ ${#cpp[@]} -gt 0 ]; then
    # Test tables first: their rows stay one a line (scripts/lib/guard-test-tables.py).
    mapfile -t tables < <(grep -l -E 'QTest::(newRow|addRow)\(' "${cpp[@]}" || true)
    if [ ${#tables[@]} -gt 0 ]; then
      python3 "$here/scripts/lib/guard-test-tables.py" "${tables[@]}"
    fi
    printf '%s\0' "${cpp[@]}" | xargs -0 -n 16 -P "$jobs" "$clang_format" -i --style=file
  fi
  for f in "${qml[@]}"; do
    tmp=$(mktemp)
    qml_fix "$f" >"$tmp"
    if cmp -s "$tmp" "$f"; then rm -f "$tmp"; else cat "$tmp" >"$f"; rm -f "$tmp"; fi
  done
  exit 0
fi

# --check: compare every file with its formatted form.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
guard="$here/scripts/lib/guard-test-tables.py"
export clang_format out guard
if [ ${#cpp[@]} -gt 0 ]; then
  printf '%s\0' "${cpp[@]}" | xargs -0 -n 16 -P "$jobs" sh -c '
    for f do
      if grep -q -E "QTest::(newRow|addRow)\(" "$f"; then python3 "$guard" --stdout "$f"; else cat "$f"; fi \
        | "$clang_format" --style=file --assume-filename="$f" \
        | diff -u --label "$f" --label "$f (formatted)" "$f" - >"$out/$(printf %s "$f" | tr / _).diff" || true
    done' sh
fi
for f in "${qml[@]}"; do
  qml_fix "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - \
    >"$out/$(printf %s "$f" | tr / _).diff" || true
done
bad=()
for d in "$out"/*.diff; do
  [ -s "$d" ] && bad+=("$d")
done
if [ ${#bad[@]} -eq 0 ]; then
  echo "format: ${#cpp[@]} C++ and ${#qml[@]} QML files are formatted"
  exit 0
fi
cat "${bad[@]}" | head -n 400 || true
echo
echo "format: ${#bad[@]} file(s) are not formatted (the changes above, at most 400 lines of them)." >&2
echo "format: run scripts/format.sh to format them in place, then commit the result." >&2
exit 1
