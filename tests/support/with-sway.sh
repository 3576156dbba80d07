#!/usr/bin/env bash
# Runs a command in a private Wayland session: a headless sway (with Xwayland) and a session
# bus, as an unprivileged user (sway refuses to run as root), torn down afterwards. The
# command runs as that user too, with WAYLAND_DISPLAY, DISPLAY (Xwayland), SWAYSOCK,
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and XDG_SESSION_TYPE=wayland set, in a home of
# its own ($HOME, removed afterwards). Its exit status is returned.
#   with-sway.sh PROGRAM [ARGS...]
# With WORDLARK_SWAY_XWAYLAND=0 sway runs without Xwayland, and DISPLAY is not set.
# Run as root, it makes the user "wordlark-sway" when it is missing; run as another user it
# runs everything as that user.
set -u
user=wordlark-sway
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    # Two tests starting side by side must not both add the user.
    exec 9>/tmp/wordlark-sway-user.lock
    flock 9
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
                                           --shell /usr/sbin/nologin "$user"
    flock -u 9
  fi
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
  uid=$(id -u "$user")
else
  as_user=()
  uid=$(id -u)
  user=$(id -un)
fi

tmp=$(mktemp -d /tmp/wordlark-sway.XXXXXX)
chmod 755 "$tmp"
mkdir -p "$tmp/run" "$tmp/home"
chmod 700 "$tmp/run" "$tmp/home"
[ "$(id -u)" -eq 0 ] && chown "$user" "$tmp/run" "$tmp/home"
cleanup() {
  [ -n "${keyboard_pid:-}" ] && kill "$keyboard_pid" 2>/dev/null
  [ -n "${sway_pid:-}" ] && kill "$sway_pid" 2>/dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The program, its libraries and data must be reachable by the user: a checkout under a
# folder only root may enter (/root) is opened for entering (not for reading).
if [ "$(id -u)" -eq 0 ]; then
  for path in "$1" "${WORDLARK_SWAY_PATHS[@]:-}"; do
    [ -n "$path" ] || continue
    dir=$(dirname "$(readlink -f "$path")")
    while [ "$dir" != "/" ]; do
      if ! "${as_user[@]}" test -x "$dir" 2>/dev/null; then
        chmod o+x "$dir"
      fi
      dir=$(dirname "$dir")
    done
  done
fi

session_env=(
  PATH=/usr/local/bin:/usr/bin:/bin
  HOME="$tmp/home"
  USER="$user"
  LANG="${LANG:-C.UTF-8}"
  XDG_RUNTIME_DIR="$tmp/run"
  XDG_SESSION_TYPE=wayland
  XDG_CURRENT_DESKTOP=sway
  WLR_BACKENDS=headless
  WLR_RENDERER=pixman
  WLR_LIBINPUT_NO_DEVICES=1
)
# Settings the caller gives the test (WORDLARK_*, QT_* from ctest) pass through.
while IFS='=' read -r name value; do
  case "$name" in
    WORDLARK_*|QT_*) session_env+=("$name=$value") ;;
  esac
done < <(env)

# Background jobs are started through `exec` so that $! is the program itself.
run_as() {
  "${as_user[@]}" env -i "${session_env[@]}" "$@"
}
start_as() {
  exec "${as_user[@]}" env -i "${session_env[@]}" "$@"
}

(start_as dbus-daemon --session --nofork --nosyslog --print-address=1) \
  >"$tmp/run/bus" 2>"$tmp/bus.log" &
bus_pid=$!
for _ in $(seq 1 200); do
  [ -s "$tmp/run/bus" ] && break
  sleep 0.02
done
if [ ! -s "$tmp/run/bus" ]; then
  echo "with-sway: the session bus did not start" >&2
  cat "$tmp/bus.log" >&2
  exit 1
fi
session_env+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmp/run/bus")")

# One output of a desktop's size; Xwayland started at once; the X display number and the
# IPC socket written where the fixture reads them.
xwayland=enable
[ "${WORDLARK_SWAY_XWAYLAND:-1}" = 0 ] && xwayland=disable
cat >"$tmp/sway.config" <<EOF
output HEADLESS-1 resolution 1600x1000 position 0 0
xwayland $xwayland
focus_follows_mouse no
default_border none
exec sh -c 'echo "\${DISPLAY:-none}" > $tmp/run/display.tmp && mv $tmp/run/display.tmp $tmp/run/display'
EOF
chmod 644 "$tmp/sway.config"
(start_as sway ${WORDLARK_SWAY_DEBUG:+-d} -c "$tmp/sway.config") >"$tmp/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 1 400); do
  [ -s "$tmp/run/display" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.05
done
wayland=$(cd "$tmp/run" && ls wayland-* 2>/dev/null | grep -v lock | head -n1)
swaysock=$(ls "$tmp/run"/sway-ipc.*.sock 2>/dev/null | head -n1)
display=$(head -n1 "$tmp/run/display" 2>/dev/null)
if [ -z "$wayland" ] || [ -z "$swaysock" ] || [ -z "$display" ]; then
  echo "with-sway: sway did not start within 20 s" >&2
  cat "$tmp/sway.log" >&2
  exit 1
fi
session_env+=(WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock")
[ "$display" != none ] && session_env+=(DISPLAY="$display")
# A keyboard stays plugged in, as on a desktop: without one the seat has no keyboard and a
# client learns of each virtual keyboard only after its first keys went by.
(start_as wtype -s 86400000) >"$tmp/keyboard.log" 2>&1 &
keyboard_pid=$!
for _ in $(seq 1 200); do
  run_as swaymsg -s "$swaysock" -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"' && break
  sleep 0.05
done
# Xwayland takes connections once its display is announced; wait until a client gets in.
for _ in $(seq 1 200); do
  [ "$display" = none ] && break
  run_as xprop -root >/dev/null 2>&1 && break
  sleep 0.05
done

(cd "$tmp/home" && run_as "$@")
status=$?
if [ "$status" -ne 0 ] && [ -n "${WORDLARK_SWAY_LOG:-}" ]; then
  cat "$tmp/sway.log" >&2
fi
exit $status
