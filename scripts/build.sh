#!/usr/bin/env bash
# Configures and builds Wordlark out of source. BUILD_DIR defaults to ./build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
launcher=()
# ccache, when present, makes rebuilds from other checkouts of the tree nearly free.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
  # Debug builds would otherwise key every object on its build folder, so a second checkout
  # (a worktree, a clean clone) would rebuild everything.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" ${CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
