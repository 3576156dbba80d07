#!/usr/bin/env bash
# Fetches the icon set from the npm registry into a cache folder (checked against its pinned
# sha512 integrity value, packed with `npm pack`, never installed) and writes the icons that
# LIST names, in the colour LIST gives, into OUT_DIR.
#
#   scripts/fetch-icons.sh CACHE_DIR LIST OUT_DIR
#
# LIST has one icon a line: "<set name> <file name> <colour>", e.g.
# "languages translate #333333" writes OUT_DIR/translate.svg from the set's languages.svg with
# every currentColor replaced by #333333. Blank lines and lines starting with # are skipped.
# An archive already in the cache with the right hash is used as it is (offline rebuilds).
set -euo pipefail

CACHE="${1:?usage: fetch-icons.sh CACHE_DIR LIST OUT_DIR}"
LIST="${2:?usage: fetch-icons.sh CACHE_DIR LIST OUT_DIR}"
OUT="${3:?usage: fetch-icons.sh CACHE_DIR LIST OUT_DIR}"

NAME=lucide-static
VERSION=1.87.0
WANT="sha512-PqBn/aXv1MQLE18HqRO9iBzaH7nehke0Yu9B1Js/PFv0penav2j7LcyHr7lf30ssB1cNjW13OkuYmFfOwYGj+g=="

integrity_of() {
  echo "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)"
}

mkdir -p "$CACHE/npm" "$CACHE/sources" "$OUT"
exec 9>"$CACHE/.lock"
flock 9

archive="$CACHE/npm/$NAME-$VERSION.tgz"
if [ ! -f "$archive" ] || [ "$(integrity_of "$archive")" != "$WANT" ]; then
  rm -f "$archive"
  if ! command -v npm >/dev/null 2>&1; then
    echo "fetch-icons: npm is needed to fetch $NAME@$VERSION (install Node.js and npm)" >&2
    exit 1
  fi
  echo "fetch-icons: fetching $NAME@$VERSION" >&2
  (cd "$CACHE/npm" && npm pack "$NAME@$VERSION" --ignore-scripts --silent >/dev/null)
  got="$( [ -f "$archive" ] && integrity_of "$archive" || echo none)"
  if [ "$got" != "$WANT" ]; then
    rm -f "$archive"
    echo "fetch-icons: $NAME@$VERSION has integrity $got, expected $WANT" >&2
    exit 1
  fi
fi
src="$CACHE/sources/$NAME"
if [ ! -f "$src/.integrity" ] || [ "$(cat "$src/.integrity")" != "$WANT" ]; then
  tmp="$(mktemp -d "$CACHE/sources/.unpack.XXXXXX")"
  tar -xzf "$archive" -C "$tmp" --no-same-owner --no-same-permissions package/icons package/LICENSE
  chmod -R u+rwX,go+rX "$tmp"
  rm -rf "$src"
  mv "$tmp/package" "$src"
  rm -rf "$tmp"
  echo "$WANT" >"$src/.integrity"
fi

while read -r icon file colour _; do
  case "$icon" in ''|'#'*) continue ;; esac
  if ! [[ "$icon" =~ ^[a-z0-9-]+$ && "$file" =~ ^[a-z0-9-]+$ && "$colour" =~ ^#[0-9a-fA-F]{6}$ ]]; then
    echo "fetch-icons: bad line in $LIST: $icon $file $colour" >&2
    exit 1
  fi
  if [ ! -f "$src/icons/$icon.svg" ]; then
    echo "fetch-icons: $NAME@$VERSION has no icon $icon" >&2
    exit 1
  fi
  sed "s/currentColor/$colour/g" "$src/icons/$icon.svg" >"$OUT/$file.svg.tmp"
  mv "$OUT/$file.svg.tmp" "$OUT/$file.svg"
done <"$LIST"
cp "$src/LICENSE" "$OUT/LICENSE.lucide"
