#!/usr/bin/env bash
# letters.sh - a letter's thumbnail against the thumbnailer of an earlier
# commit (531cb24 unless told), built beside ours from that commit's tree,
# both drawing the page, one process per package as a file manager runs
# them, taken in turn on the same packages in one run.
#
# Ours hands pages to its page service, which the first thumbnail starts and
# later ones find running; the earlier one started the web engine for each
# file.  The first run of each is left out (the libraries come from disk, and
# ours starts its service), as a file manager thumbnailing a folder pays that
# once.
#
# Usage:  bash bench/thumbnailer/letters.sh [BIN_DIR]
#   BIN_DIR  the folder holding our quillbox-thumbnailer (default: build/bin)
# Environment:
#   BASE=531cb24  the commit to compare with
#   SAMPLES=DIR   letters to time (default: ../shared/samples, Letter and Ecard)
#   SIZE=128      the thumbnail size asked for
#   RUNS=7        timed runs per package and thumbnailer (the median counts)
# The earlier build is kept under $QUILLBOX_BENCH_DIR (default
# $TMPDIR/quillbox-bench) for the next run.
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
BASE=${BASE:-531cb24}
SAMPLES=${SAMPLES:-$ROOT/../shared/samples}
SIZE=${SIZE:-128}
RUNS=${RUNS:-7}
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BIN/.."
WORK=${QUILLBOX_BENCH_DIR:-${TMPDIR:-/tmp}/quillbox-bench}
[ -x "$BIN/quillbox-thumbnailer" ] || { echo "letters.sh: build quillbox-thumbnailer first ($BIN)" >&2; exit 1; }

# The earlier thumbnailer, from that commit's own tree.
base_bin=$WORK/thumbnailer-$BASE/build/bin
if [ ! -x "$base_bin/quillbox-thumbnailer" ]; then
  src=$WORK/thumbnailer-$BASE
  rm -rf "$src" && mkdir -p "$src/src"
  git -C "$ROOT" archive "$BASE" | tar -x -C "$src/src"
  ln -sfn "$(cd "$ROOT/.." && pwd)/shared" "$src/shared"
  cmake -S "$src/src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$src/build" --target quillbox-thumbnailer cabinet > /dev/null
fi

# A runtime folder of the benchmark's own, so that its page service is its
# own, and is ended afterwards.
RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-bench-runtime-XXXXXX")
OUT=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-bench-letters-XXXXXX")
chmod 700 "$RUNTIME"
cleanup() {
  end_processes_of_runtime "$RUNTIME"
  rm -rf "$RUNTIME" "$OUT"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$RUNTIME QT_QPA_PLATFORM=offscreen
# As root the renderer runs without its sandbox only when asked; the earlier
# thumbnailer asked for that itself.
ours_flags=()
if [ "$(id -u)" = 0 ]; then
  ours_flags=(--no-sandbox)
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

python3 - "$BIN/quillbox-thumbnailer" "$base_bin/quillbox-thumbnailer" "$SAMPLES" "$SIZE" "$RUNS" "$OUT" "$BASE" "${ours_flags[@]}" <<'PY'
import glob, os, statistics, subprocess, sys, time
ours, base, samples, size, runs, out, commit = sys.argv[1:8]
runs = int(runs)
flags = sys.argv[8:]
letters = sorted(glob.glob(os.path.join(samples, "Letter", "*.imf")) + glob.glob(os.path.join(samples, "Ecard", "*.imf")))
if not letters:
    sys.exit("letters.sh: no letters in " + samples)

def once(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(cmd))
    return time.perf_counter() - start

def ours_cmd(letter):
    return [ours] + flags + [letter, os.path.join(out, "ours.png"), size]

def base_cmd(letter):
    return [base, letter, os.path.join(out, "base.png"), size]

for letter in letters[:1]:
    once(ours_cmd(letter))
    once(base_cmd(letter))
print(f"a letter's thumbnail at {size} px, median of {runs} runs each, taken in turn, seconds")
print(f"{'letter':28} {'ours':>7} {commit:>8} {'ratio':>6}")
ratios = []
for letter in letters:
    times = {"ours": [], "base": []}
    for _ in range(runs):
        times["ours"].append(once(ours_cmd(letter)))
        times["base"].append(once(base_cmd(letter)))
    o, b = statistics.median(times["ours"]), statistics.median(times["base"])
    ratios.append(o / b)
    print(f"{os.path.relpath(letter, samples):28} {o:7.3f} {b:8.3f} {o / b:6.2f}")
ratio = statistics.median(ratios)
print(f"median ratio {ratio:.2f} of {commit}'s time per letter (goal at most 0.33): {'met' if ratio <= 1 / 3 else 'MISSED'}")
PY
