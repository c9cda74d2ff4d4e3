#!/usr/bin/env bash
# Builds the fuzz harnesses with clang into build-fuzz/ and runs each in
# turn, niced, for SECONDS (default 600).  What fuzzing adds lands in
# build-fuzz/corpus/<harness>; a failing input in build-fuzz/findings/<harness>.
# The saved corpus in fuzz/corpus is only read: copy an input worth keeping
# (every finding, once fixed) there, and it runs as a regression test.
# Usage: bash bench/fuzz/run.sh [SECONDS] [harness ...]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$top"
seconds=${1:-600}
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(fdi fci_roundtrip component profile registry rewrite)
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
nice cmake --build build-fuzz -j 2 --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt keeps a few allocations for the life of the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir -p build-fuzz/logs
for h in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/corpus/$h" "build-fuzz/findings/$h"
  log="build-fuzz/logs/$h.log"
  echo "== $h: ${seconds}s"
  status=0
  nice build-fuzz/bin/"fuzz_$h" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$h/" \
       "build-fuzz/corpus/$h" "fuzz/corpus/$h" >"$log" 2>&1 || status=$?
  grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)" "$log" | tail -2 || true
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "   finding (exit $status): see $log and build-fuzz/findings/$h/"
  fi
done
