#!/usr/bin/env bash
# Installs every dependency, builds, and runs every test (unit tests and the real-X11 tests,
# which start their own Xvfb + openbox). With WORDLARK_SANITIZERS=1 it then builds the unit
# tests once more with AddressSanitizer + UndefinedBehaviorSanitizer and runs those that need
# no X server (scripts/test-sanitizers.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
# Every C++ and QML file as scripts/format.sh leaves it: the check changes nothing and names
# the files that are not formatted (run scripts/format.sh, then commit).
bash "$here/scripts/format.sh" --check
# The build keeps itself free of warnings: any warning fails it.
CMAKE_ARGS="-DWORDLARK_WERROR=ON ${CMAKE_ARGS:-}" bash "$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
# The views' QML must lint clean (qmllint exits non-zero on any warning).
cmake --build "$build" --target all_qmllint
# No proxy from the caller's environment may leak into the relay tests.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
# A test that fails is run once more, and a second failure fails the run. No test is known to
# fail now and then; the rerun keeps a compositor's or window manager's rare hiccup on a loaded
# machine from failing the whole run, and ctest's output still shows every first failure.
(cd "$build" && ctest --output-on-failure -j 2 --timeout 900 --repeat until-pass:2)
if [ "${WORDLARK_SANITIZERS:-0}" = 1 ]; then
  bash "$here/scripts/test-sanitizers.sh"
fi
