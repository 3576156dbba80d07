#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file in its standard place, the validators
# pass, and the installed wordlark-cli finds the installed dictionary.
#   check-install-tree.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
build=${1:?usage: check-install-tree.sh BUILD_DIR}
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream systemd-analyze:systemd file:file; do
  need "${tool%%:*}" "${tool#*:}"
done

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install"; }
for f in bin/wordlark bin/wordlark-cli bin/wordlarkd; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
check_desktop_files "$prefix"

if [ -f "$build/share/wordlark/wordlark-dict.sqlite" ]; then
  [ -f "$prefix/share/wordlark/wordlark-dict.sqlite" ] || fail "the dictionary is not installed"
  [ -f "$prefix/share/wordlark/NOTICE" ] || fail "the dictionary's NOTICE is not installed"
  check_lookup "$prefix/bin/wordlark-cli"
else
  echo "the dictionary was not built: lookup not checked"
fi
echo "install tree OK"
