#!/usr/bin/env bash
# Builds Quillbox and runs every test, headless.  Installs what it needs.
#
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   the inner loop for development: no package
#                             installation, no sanitizer build, and the tests
#                             labelled "slow" (the Wine prefix, the preview's
#                             stall limit, the Debian package, the scale
#                             factors) left out
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

$quick || bash scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=disk
# A failed check inside a modal dialog's timer would otherwise wait five minutes.
export QTEST_FUNCTION_TIMEOUT=120000
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Each test runs in a desktop of its own (tests/headless.sh): it never reads
# or writes the user's settings, nor sees what the machine has installed.

if ! $quick; then
  # The cabinet reader faces hostile input: its tests also run under the
  # address and undefined-behaviour sanitizers.
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DQUILLBOX_CABLIB_ONLY=ON -DQUILLBOX_SANITIZE=ON -DQUILLBOX_WERROR=ON
  cmake --build build-sanitize -j "$jobs"
  # The slow rows (tens of megabytes through every reader) check the readers,
  # not memory: the full build runs them, at a tenth of the time.
  (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" -LE slow)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_WERROR=ON
cmake --build build -j "$jobs"
cd build
if $quick; then
  ctest --output-on-failure -j "$jobs" -LE slow
else
  ctest --output-on-failure -j "$jobs"
fi
