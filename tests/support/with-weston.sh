#!/usr/bin/env bash
# Runs a command on a weston desktop (with Xwayland): weston offers neither data control nor
# a virtual keyboard, as GNOME. Weston runs nested in the private headless sway session of
# with-sway.sh, whose seat (the keyboard, the keys wtype sends) it takes over: a headless
# weston has no seat, and without one its Xwayland bridge crashes on the first clipboard
# owner. The command runs as with-sway.sh's user, with WAYLAND_DISPLAY and DISPLAY naming
# weston and its Xwayland, and XDG_CURRENT_DESKTOP=weston; SWAYSOCK is unset, and
# WORDLARK_OUTER_WAYLAND_DISPLAY names the sway session (to send keys with wtype). Its exit
# status is returned.
#   with-weston.sh PROGRAM [ARGS...]
set -u
if [ -z "${WORDLARK_IN_SWAY:-}" ]; then
  # The program must be reachable by the session's user (see with-sway.sh).
  if [ "$(id -u)" -eq 0 ]; then
    dir=$(dirname "$(readlink -f "$1")")
    while [ "$dir" != "/" ]; do
      chmod o+x "$dir" 2>/dev/null
      dir=$(dirname "$dir")
    done
  fi
  export WORDLARK_IN_SWAY=1
  exec "$(dirname "$0")/with-sway.sh" "$(readlink -f "$0")" "$@"
fi

log="$XDG_RUNTIME_DIR/weston.log"
weston --backend=wayland-backend.so --use-pixman --socket=wayland-weston --xwayland \
  --width=1600 --height=1000 --idle-time=0 --log="$log" >"$XDG_RUNTIME_DIR/weston.out" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null; wait 2>/dev/null' EXIT
display=
for _ in $(seq 1 400); do
  display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" 2>/dev/null | head -n1)
  [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/wayland-weston" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ] || [ ! -S "$XDG_RUNTIME_DIR/wayland-weston" ]; then
  echo "with-weston: weston did not start within 20 s" >&2
  cat "$log" "$XDG_RUNTIME_DIR/weston.out" >&2
  exit 1
fi
export WORDLARK_OUTER_WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
export WAYLAND_DISPLAY=wayland-weston DISPLAY="$display" XDG_CURRENT_DESKTOP=weston
unset SWAYSOCK
# Xwayland starts on the first client; wait until one gets in.
for _ in $(seq 1 200); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.05
done
"$@"
status=$?
if [ "$status" -ne 0 ] && [ -n "${WORDLARK_SWAY_LOG:-}" ]; then
  cat "$log" >&2
fi
exit $status
