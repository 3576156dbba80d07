#!/usr/bin/env bash
# Builds the unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the ones that need no X server. No dictionary build: the tests bring their own fixture
# databases. Build dir: SANITIZE_BUILD_DIR (default ./build-sanitize).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$here/build-sanitize}
jobs=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 keeps the tests quick; -g1 gives reports file and line at little compile cost.
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DWORDLARK_BUILD_DICTIONARY=OFF -DWORDLARK_BUILD_BENCH=OFF >/dev/null

# The test executables that run without an X server, and what they start.
mapfile -t tests < <(cd "$here/tests" && find . -name 'tst_*.cpp' ! -name 'tst_x11_*' -printf '%f\n' | sed 's/\.cpp$//' | sort)
cmake --build "$build" -j "$jobs" --target wordlarkd wordlark-cli "${tests[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
cd "$build"
ctest --output-on-failure -j 2 --timeout 900 -LE x11
