#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb + openbox (+ a tray host when available) on a
# free display number, with a session bus as a desktop has one (without it every Qt program
# starts a bus of its own through dbus-launch, which costs ~200 ms), torn down afterwards.
# The command's exit status is returned.
#   with-x11.sh PROGRAM [ARGS...]
# WORDLARK_X11_MONITORS="WxH+X+Y,WxH+X+Y,..." splits the screen into those monitors (the
# screen is made as large as all of them together; the first is the primary one).
set -u
tmp=$(mktemp -d)
cleanup() {
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

screen=1600x1000
monitors=()
if [ -n "${WORDLARK_X11_MONITORS:-}" ]; then
  IFS=, read -r -a monitors <<<"$WORDLARK_X11_MONITORS"
  sw=0 sh=0
  for m in "${monitors[@]}"; do
    IFS='x+' read -r w h x y <<<"$m"
    [ $((x + w)) -gt $sw ] && sw=$((x + w))
    [ $((y + h)) -gt $sh ] && sh=$((y + h))
  done
  screen=${sw}x${sh}
fi
exec 3>"$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp +extension XTEST +extension XFIXES \
     >"$tmp/xvfb.log" 2>&1 &
x_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
  [ -s "$tmp/displayfd" ] && break
  sleep 0.05
done
num=$(head -n1 "$tmp/displayfd" | tr -d '[:space:]')
if [ -z "$num" ]; then
  echo "with-x11: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$num"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nosyslog --print-address=1 >"$tmp/bus" 2>"$tmp/bus.log" &
  bus_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$tmp/bus" ] && break
    sleep 0.02
  done
  [ -s "$tmp/bus" ] && export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")
fi
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The server may not take connections yet when it has told its display number (seen with
# two servers starting side by side): wait until a client can open the display.
for _ in $(seq 1 200); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.05
done
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm_pid=$!
# Wait until the window manager owns the screen and has announced what it supports (tests
# activate windows through _NET_ACTIVE_WINDOW). A loaded machine can take seconds for this.
# A window manager that gave up at once (it could not open the display) is started again.
wm_ready=
wm_starts=1
for _ in $(seq 1 400); do
  if ! kill -0 "$wm_pid" 2>/dev/null && [ "$wm_starts" -lt 5 ]; then
    openbox --sm-disable >>"$tmp/openbox.log" 2>&1 &
    wm_pid=$!
    wm_starts=$((wm_starts + 1))
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
     xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; then
    wm_ready=1
    break
  fi
  sleep 0.05
done
if [ -z "$wm_ready" ]; then
  echo "with-x11: the window manager did not start within 20 s ($wm_starts tries)" >&2
  cat "$tmp/openbox.log" >&2
  exit 1
fi
if [ -z "${WORDLARK_NO_TRAY:-}" ] && command -v trayer >/dev/null; then
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
         --transparent false >"$tmp/trayer.log" 2>&1 &
  tray_pid=$!
  sleep 0.2
fi
# Monitors (RandR 1.5), once the window manager runs (its start resets them): the first one takes the server's only output, the others none.
output=screen
for m in "${monitors[@]}"; do
  IFS='x+' read -r w h x y <<<"$m"
  name=M$x-$y
  # Physical size in millimetres at 96 dpi.
  if ! xrandr --setmonitor "$name" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+$y" "$output" \
       >>"$tmp/xrandr.log" 2>&1; then
    echo "with-x11: could not make monitor $m" >&2
    cat "$tmp/xrandr.log" >&2
    exit 1
  fi
  output=none
done
"$@"
status=$?
exit $status
