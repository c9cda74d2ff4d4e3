#!/usr/bin/env bash
# Builds Quillbox and runs every test, headless.  Installs what it needs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

bash scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=disk
# A failed check inside a modal dialog's timer would otherwise wait five minutes.
export QTEST_FUNCTION_TIMEOUT=120000
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Tests must not read or write the user's own settings.
export XDG_CONFIG_HOME="$top/build/test-home/config"
export XDG_DATA_HOME="$top/build/test-home/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# The cabinet reader faces hostile input: its tests also run under the
# address and undefined-behaviour sanitizers.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQUILLBOX_CABLIB_ONLY=ON -DQUILLBOX_SANITIZE=ON -DQUILLBOX_WERROR=ON
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_WERROR=ON
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs"
