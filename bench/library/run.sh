#!/usr/bin/env bash
# run.sh - the library over a collection of COUNT packages (2000 unless
# told), made from the shared samples with names and sizes varied, in one
# run:
#   1. cabextract -l once per package (a new process each, as a shell loop
#      runs it) against quillbox-cli library's first run on no index (one
#      process, reading the packages on every core);
#   2. a second start with nothing changed against the first: the index's
#      own work (opening the database, bringing it up to date) timed in a
#      process of its own each, and whole runs of quillbox-cli beside it;
#   3. the slowest search as the user types, over the whole collection;
#   4. the library window's memory with every package's picture, beyond the
#      main window's.
# Each prints its figure and its ratio; the goals are 3 x faster, at most
# 1/20, under 50 ms and under 300 MB.
#
# Usage:  bash bench/library/run.sh [BIN_DIR]
#   BIN_DIR  the folder holding bench_library (default: build/bin)
# Environment: COUNT=2000, QUILLBOX_SHARED_DIR (default ../shared).
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
COUNT=${COUNT:-2000}
export QUILLBOX_SHARED_DIR=${QUILLBOX_SHARED_DIR:-$(cd "$ROOT/../shared" && pwd)}
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BIN/.."
command -v cabextract > /dev/null || { echo "run.sh: cabextract is needed (Debian package cabextract)" >&2; exit 1; }
[ -x "$BIN/bench_library" ] && [ -x "$BIN/quillbox-cli" ] || { echo "run.sh: build bench_library and quillbox-cli first ($BIN)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-bench-library-XXXXXX")
export XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
export QUILLBOX_REGISTRY=$WORK/registry.reg QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cleanup() {
  end_processes_of_runtime "$XDG_RUNTIME_DIR"
  rm -rf "$WORK"
}
trap cleanup EXIT
COLLECTION=$WORK/collection

"$BIN/bench_library" make "$COLLECTION" "$COUNT"
mapfile -d '' packages < <(find "$COLLECTION" -type f -print0 | sort -z)
sync

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

# Warm: each reads the packages once before it is timed, so that both read
# them from memory.
for p in "${packages[@]}"; do cabextract -l "$p" > /dev/null; done

start=$(now)
for p in "${packages[@]}"; do cabextract -l "$p" > /dev/null; done
cabextract_ms=$(ms "$start" "$(now)")

# The first scan as the command line runs it: a process of its own from
# start to end, on an index that does not exist yet, against the loop above.
rm -rf "$XDG_CACHE_HOME/quillbox"
"$BIN/quillbox-cli" library "$COLLECTION" > /dev/null
rm -rf "$XDG_CACHE_HOME/quillbox"
start=$(now)
"$BIN/quillbox-cli" library "$COLLECTION" > /dev/null
first_ms=$(ms "$start" "$(now)")
start=$(now)
"$BIN/quillbox-cli" library "$COLLECTION" > /dev/null
second_ms=$(ms "$start" "$(now)")
# The index's own work on a start, in-process: opening the database and
# bringing it up to date, first on no index and then with nothing changed.
rm -rf "$XDG_CACHE_HOME/quillbox"
first=$("$BIN/bench_library" scan "$COLLECTION")
second=$("$BIN/bench_library" scan "$COLLECTION")
first_scan_ms=$(echo "$first" | sed -n 's/.*damaged, \([0-9]*\) ms.*/\1/p')
second_scan_ms=$(echo "$second" | sed -n 's/.*damaged, \([0-9]*\) ms.*/\1/p')
echo "cabextract -l, once per package: $cabextract_ms ms for ${#packages[@]} packages"
echo "quillbox-cli library, first run:  $first_ms ms; second run, nothing changed: $second_ms ms (each with the program's start)"
echo "the index on a start: first $first_scan_ms ms [$first]; second $second_scan_ms ms [$second]"
awk -v c="$cabextract_ms" -v f="$first_ms" -v s="$second_ms" -v fi="$first_scan_ms" -v si="$second_scan_ms" 'BEGIN {
  printf "first scan: %.1f x faster than cabextract -l once per package (goal: at least 3)\n", c / f
  printf "second start: the index up to date in 1/%.0f of the first scan (goal: at most 1/20); as whole runs of quillbox-cli 1/%.0f\n", fi / si, f / s }'

"$BIN/bench_library" search "$COLLECTION" | tail -1 | sed 's/$/ (goal: under 50 ms)/'

"$BIN/bench_library" thumbnails "$COLLECTION"
"$BIN/bench_library" window "$COLLECTION" 2> /dev/null | sed 's/$/ (goal: under 300 MB more)/'
