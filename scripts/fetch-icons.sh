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

. "$(dirname "$0")/lib/npm-pinned.sh"
NPM_PINNED_TAG=fetch-icons

mkdir -p "$CACHE" "$OUT"
exec 9>"$CACHE/.lock"
flock 9

npm_pinned_unpack "$CACHE" "$NAME" "$VERSION" "$WANT" package/icons package/LICENSE
src="$CACHE/sources/$NAME"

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
