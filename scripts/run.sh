#!/usr/bin/env bash
# Installs every dependency, builds, and starts the Wordlark tray application.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
exec "$build/src/wordlark"
