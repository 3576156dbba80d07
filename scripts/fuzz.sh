#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang and runs each for a bounded time on its
# corpus in fuzz/corpus/<target> (new inputs that reach new code are added there; commit
# them). Not part of the test run. Usage: scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]
# A finding stops that target and leaves its input as build-fuzz/runs/<target>/crash-*; the
# script then exits 1 after the other targets ran.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
# clang 16 at least: the code uses std::expected, which clang 14's C++ library support lacks.
clang=$(command -v clang++-16 || true)
if [ -z "$clang" ] || [ ! -d /usr/lib/llvm-16/lib/clang/16/lib/linux ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-16 libclang-rt-16-dev >/dev/null
  clang=$(command -v clang++-16)
fi
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER="${clang%++-16}-16" -DCMAKE_CXX_COMPILER="$clang" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_LOGGING_RULES="*.debug=false"
status=0
printf '%-22s %12s %10s %s\n' target executions corpus finding
for t in "${targets[@]}"; do
  corpus="$here/fuzz/corpus/$t"
  work="$build/runs/$t"
  mkdir -p "$corpus" "$work"
  log="$work/run.log"
  finding=none
  # -reload=0: one process per target; inputs up to 64 KiB (the HTTP target: the server's
  # header memory and more).
  if ! (cd "$work" && "$build/$t" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
        -print_final_stats=1 "$corpus" >"$log" 2>&1); then
    finding=$(ls "$work"/crash-* "$work"/timeout-* "$work"/oom-* 2>/dev/null | head -1 || true)
    finding=${finding:-"see $log"}
    status=1
  fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-22s %12s %10s %s\n' "$t" "$execs" "$(ls "$corpus" | wc -l)" "$finding"
done
exit $status
