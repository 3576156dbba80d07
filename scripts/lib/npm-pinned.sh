# Shared by the fetch scripts: packs a pinned npm package into a cache, checks it against its
# sha512 integrity value and unpacks it. Sourced, not run.
#
#   npm_pinned_unpack CACHE_DIR NAME VERSION INTEGRITY [MEMBER...]
#
# The archive goes to CACHE_DIR/npm/NAME-VERSION.tgz and its `package/` folder (or only the
# MEMBERs given, e.g. package/icons) to CACHE_DIR/sources/NAME. An archive or unpacked folder
# that already matches the integrity value is used as it is, so rebuilds need no network.
# Packages are only packed (`npm pack --ignore-scripts`), never installed: no package script runs.
# The caller holds the cache lock. Messages are prefixed with $NPM_PINNED_TAG.

npm_pinned_integrity() {
  echo "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)"
}

npm_pinned_unpack() {
  local cache="$1" name="$2" version="$3" want="$4"
  shift 4
  local tag="${NPM_PINNED_TAG:-fetch}"
  local archive="$cache/npm/$name-$version.tgz"
  mkdir -p "$cache/npm" "$cache/sources"
  if [ ! -f "$archive" ] || [ "$(npm_pinned_integrity "$archive")" != "$want" ]; then
    rm -f "$archive"
    if ! command -v npm >/dev/null 2>&1; then
      echo "$tag: npm is needed to fetch $name@$version (install Node.js and npm)" >&2
      return 1
    fi
    echo "$tag: fetching $name@$version" >&2
    (cd "$cache/npm" && npm pack "$name@$version" --ignore-scripts --silent >/dev/null)
    if [ ! -f "$archive" ]; then
      echo "$tag: npm pack did not produce $archive" >&2
      return 1
    fi
    local got
    got="$(npm_pinned_integrity "$archive")"
    if [ "$got" != "$want" ]; then
      rm -f "$archive"
      echo "$tag: $name@$version has integrity $got, expected $want" >&2
      return 1
    fi
  fi
  local dest="$cache/sources/$name"
  if [ -f "$dest/.integrity" ] && [ "$(cat "$dest/.integrity")" = "$want" ]; then
    return 0
  fi
  local tmp
  tmp="$(mktemp -d "$cache/sources/.unpack.XXXXXX")"
  tar -xzf "$archive" -C "$tmp" --no-same-owner --no-same-permissions "$@"
  chmod -R u+rwX,go+rX "$tmp"
  rm -rf "$dest"
  mv "$tmp/package" "$dest"
  rm -rf "$tmp"
  echo "$want" >"$dest/.integrity"
}
