#!/usr/bin/env bash
# wordlarkd is a server: it must run on a machine without a desktop. Checks its dynamic
# dependencies, direct (readelf) and loaded (ldd), against the desktop's libraries, and that
# it starts with no display. Usage: check-wordlarkd-deps.sh PATH-TO-wordlarkd
set -euo pipefail
bin=$1
forbidden='libQt6(Gui|Widgets|Qml|Quick|QuickControls2|OpenGL|DBus|TextToSpeech|XcbQpa)|libqt6keychain|libX11|libxcb|libXtst|libXfixes|libxkbcommon|libGL|libEGL|libQCoro'
status=0
direct=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
loaded=$(ldd "$bin" | awk '{print $1}')
for what in direct loaded; do
  bad=$(printf '%s\n' "${!what}" | grep -E "^($forbidden)" || true)
  if [ -n "$bad" ]; then
    echo "FAIL: $bin needs desktop libraries ($what):" $bad
    status=1
  fi
done
# Started with no display and no session bus, it answers --help.
if [ $status -eq 0 ] && ! env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$bin" --help >/dev/null; then
  echo "FAIL: $bin --help failed without a display"
  status=1
fi
[ $status -eq 0 ] && echo "ok: $bin needs:" $direct
exit $status
