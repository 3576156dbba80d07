# Shared by the installation checks. Sourced; `tmp` is a fresh folder removed at exit.
set -euo pipefail
app_id=com.vintral.translator
tmp=$(mktemp -d)
cleanup_steps=()
cleanup() {
  local step
  for step in "${cleanup_steps[@]}"; do eval "$step" || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"; }

# Checks the desktop files of an installed tree under PREFIX (/usr for the package): the
# desktop entry and the metadata pass their validators, the icon resolves in hicolor in
# every size, and the systemd unit verifies and names the installed wordlarkd.
check_desktop_files() {
  local prefix=$1 out size png
  local entry=$prefix/share/applications/$app_id.desktop
  [ -f "$entry" ] || fail "no desktop entry at $entry"
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  local icon exec
  icon=$(sed -n 's/^Icon=//p' "$entry" | head -n1)
  exec=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
  [ "$icon" = "$app_id" ] || fail "desktop entry names icon '$icon'"
  [ -x "$prefix/bin/${exec%% *}" ] || fail "desktop entry starts '$exec', not in $prefix/bin"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
  for size in 16 22 24 32 48 64 128 256 512; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
  done
  local meta=$prefix/share/metainfo/$app_id.metainfo.xml
  [ -f "$meta" ] || fail "no AppStream metadata at $meta"
  out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $out"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$meta" || fail "metadata does not launch $app_id.desktop"
  local unit=$prefix/lib/systemd/system/wordlarkd.service
  [ -f "$unit" ] || fail "no systemd unit at $unit"
  grep -q "^ExecStart=$prefix/bin/wordlarkd " "$unit" || fail "unit does not start $prefix/bin/wordlarkd: $(grep ExecStart= "$unit")"
  out=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  [ -f "$prefix/share/doc/wordlark/copyright" ] || fail "no copyright file"
}

# Looks `hello` up with the installed wordlark-cli under a temporary HOME.
check_lookup() {
  local cli=$1 out
  mkdir -p "$tmp/home"
  out=$(HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config "$cli" lookup hello 2>&1) || fail "$cli lookup hello: $out"
  echo "$out" | grep -q "hello" || fail "$cli lookup hello printed: $out"
  echo "$out" | grep -q "喂" || fail "$cli lookup hello has no Chinese translation: $out"
}
