#!/usr/bin/env bash
# The Debian package: built once with CPack, its control data and contents checked; then,
# where this runs as root with apt-get, installed with `apt-get install ./wordlark_*.deb`,
# used from /usr/bin, and purged again, leaving none of its files behind.
#   check-deb.sh BUILD_DIR VERSION
source "$(dirname "$0")/common.sh"
build=${1:?usage: check-deb.sh BUILD_DIR VERSION}
version=${2:?usage: check-deb.sh BUILD_DIR VERSION}
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev

# Build the package (the dictionary makes it big; CPack packs with zstd on every core).
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb=$tmp/pkg/wordlark_${version}_amd64.deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$tmp/pkg")"
echo "built $(basename "$deb"): $(du -h "$deb" | cut -f1)"

# Control data: dependencies from dpkg-shlibdeps plus the QML modules loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6gui6 libqt6quick6 libqt6dbus6 libsqlite3-0 libcurl4 libicu72 libc6 \
           qml6-module-qtquick qml6-module-qtquick-controls; do
  echo "$depends" | grep -Eq "(^|, )$dep( |,|$)" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = wordlark ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"

# Contents: everything under /usr, nothing that enables the service.
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for f in ./usr/bin/wordlark ./usr/bin/wordlark-cli ./usr/bin/wordlarkd \
         ./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/doc/wordlark/copyright \
         ./usr/lib/systemd/system/wordlarkd.service; do
  grep -qx "$f" "$tmp/contents" || fail "the package lacks $f"
done
if [ -f "$build/share/wordlark/wordlark-dict.sqlite" ]; then
  grep -qx ./usr/share/wordlark/wordlark-dict.sqlite "$tmp/contents" || fail "the package lacks the dictionary"
fi
if grep -Ev '^\./(usr/|$)' "$tmp/contents" | grep -q .; then
  fail "files outside /usr: $(grep -Ev '^\./(usr/|$)' "$tmp/contents" | head -3)"
fi
if dpkg-deb -I "$deb" | grep -Eq ' (postinst|preinst|prerm|postrm) *$'; then
  fail "the package runs maintainer scripts"
fi

# The copyright file names every data source and its licence.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/wordlark/copyright >"$tmp/copyright"
for word in ECDICT CC-CEDICT WordNet "CMU Pronouncing Dictionary" jieba \
            "License: CC-BY-SA-4.0" "License: MIT" "License: WordNet" "License: BSD-2-clause"; do
  grep -q "$word" "$tmp/copyright" || fail "copyright does not name $word"
done

# Installing needs root, apt-get and a system that does not have Wordlark installed already.
[ "$(id -u)" -eq 0 ] || skip "the package was built and checked; installing it needs root"
command -v apt-get >/dev/null || skip "the package was built and checked; installing it needs apt-get"
if dpkg-query -W -f='${Status}' wordlark 2>/dev/null | grep -q "ok installed"; then
  skip "the package was built and checked; wordlark is already installed on this system, left alone"
fi
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need systemd-analyze systemd
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=600)
cleanup_steps+=("dpkg-query -W wordlark >/dev/null 2>&1 && apt-get purge ${apt_opts[*]} wordlark >/dev/null")
chmod 755 "$tmp" "$tmp/pkg" && chmod 644 "$deb" # apt's download user reads the file
(cd "$tmp/pkg" && apt-get install "${apt_opts[@]}" "./$(basename "$deb")") >"$tmp/apt.log" 2>&1 \
  || { cat "$tmp/apt.log" >&2; fail "apt-get install"; }
dpkg -L wordlark >"$tmp/files"

[ "$(command -v wordlark-cli)" = /usr/bin/wordlark-cli ] || fail "wordlark-cli is not /usr/bin/wordlark-cli"
check_desktop_files /usr
if grep -qx /usr/share/wordlark/wordlark-dict.sqlite "$tmp/files"; then
  check_lookup /usr/bin/wordlark-cli
fi
/usr/bin/wordlarkd --help >/dev/null 2>&1 || fail "wordlarkd --help"
# The installed app starts on a private X server with its own session bus, shows its
# launcher when asked and quits normally.
mkdir -p "$tmp/home"
env -u DBUS_SESSION_BUS_ADDRESS "$(dirname "$0")/../support/with-x11.sh" bash -c '
  HOME=$1 XDG_CONFIG_HOME=$1/.config /usr/bin/wordlark >"$1/app.log" 2>&1 &
  app=$!
  for _ in $(seq 1 600); do
    /usr/bin/wordlark-cli show 2>/dev/null && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  /usr/bin/wordlark-cli show && /usr/bin/wordlark-cli quit && wait $app' _ "$tmp/home" \
  || { cat "$tmp/home/app.log" >&2; fail "the installed app did not start, answer and quit"; }
if ls /etc/systemd/system/*.wants/wordlarkd.service >/dev/null 2>&1; then
  fail "installing the package enabled wordlarkd"
fi

apt-get purge "${apt_opts[@]}" wordlark >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get purge"; }
if dpkg-query -W -f='${Status}' wordlark 2>/dev/null | grep -q "ok installed"; then
  fail "wordlark is still installed"
fi
while IFS= read -r f; do
  # Folders shared with other packages stay.
  if [ ! -d "$f" ] && [ -e "$f" ]; then fail "$f is left behind after removal"; fi
done <"$tmp/files"
for d in /usr/share/wordlark /usr/share/doc/wordlark; do
  if [ -e "$d" ]; then fail "$d is left behind after removal"; fi
done
echo "package OK: installed, used and removed"
