#!/usr/bin/env bash
# Runs a command on a private session bus that holds the fake GlobalShortcuts portal
# (tests/platform/helpers/fake_portal.cpp), torn down afterwards.
#   with-fake-portal.sh PORTAL PROGRAM [ARGS...]
set -u
if [ -z "${WORDLARK_PORTAL_BUS:-}" ]; then
  exec env WORDLARK_PORTAL_BUS=1 dbus-run-session -- "$0" "$@"
fi
portal=$1
shift
out=$(mktemp /tmp/wordlark-portal.XXXXXX)
# The portal ends at the end of its standard input: give it one that stays open.
rm -f "$out.in"
mkfifo "$out.in"
exec 3<>"$out.in"
"$portal" <&3 >"$out" &
portal_pid=$!
trap 'kill "$portal_pid" 2>/dev/null; wait 2>/dev/null; rm -f "$out" "$out.in"' EXIT
for _ in $(seq 1 200); do
  grep -q '^ready' "$out" && break
  kill -0 "$portal_pid" 2>/dev/null || break
  sleep 0.02
done
if ! grep -q '^ready' "$out"; then
  echo "with-fake-portal: the portal did not start" >&2
  exit 1
fi
"$@"
