#!/usr/bin/env bash
# run.sh - times quillbox-thumbnailer per package, as a file manager runs it
# (one process per package, after a first run that warms the caches), against
# a peer doing the same kind of work on the same package in the same run.
#
# The peer is what a shell script would do to thumbnail a package without
# Quillbox: cabextract unpacks the package into a scratch folder and
# ImageMagick's convert scales the picture the thumbnail shows (Skin:
# Thumbnail.gif; Animation: the first frame of its GIF; Sound: the icon PNG).
# No Debian tool renders an HTML page to a picture, so for a Letter or an
# Ecard the peer is only the unpacking and a scaled picture of the package,
# far less work than laying the page out in the web engine: read that ratio
# as the price of the rendered page, not as like for like.
#
# Usage:  bash bench/thumbnailer/run.sh [BIN_DIR]
#   BIN_DIR  the folder holding quillbox-thumbnailer and cabinet.so
#            (default: build/bin under the project root)
# Environment:
#   SAMPLES=DIR  packages to time (default: ../shared/samples, every *.im?)
#   SIZE=128     the thumbnail size asked for
#   RUNS=5       timed runs per package and command (the median is printed)
# Needs cabextract, imagemagick and python3 (which does the timing).
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
SAMPLES=${SAMPLES:-$ROOT/../shared/samples}
SIZE=${SIZE:-128}
RUNS=${RUNS:-5}
THUMB=$BIN/quillbox-thumbnailer
ICON=$ROOT/packaging/icons/quillbox-256.png
[ -x "$THUMB" ] || { echo "run.sh: build quillbox-thumbnailer first ($BIN)" >&2; exit 1; }
command -v cabextract >/dev/null && command -v convert >/dev/null ||
  { echo "run.sh: needs cabextract and convert (imagemagick)" >&2; exit 1; }
[ -d "$SAMPLES" ] || { echo "run.sh: no packages in $SAMPLES (set SAMPLES=)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/quillbox-bench-thumb-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export QTWEBENGINE_DISABLE_SANDBOX=1

# The peer for one package: unpack, then scale what the thumbnail shows.
peer() {
  local package=$1 out=$2 scratch
  scratch=$(mktemp -d "$WORK/peer-XXXXXX")
  cabextract -q -d "$scratch" "$package" >/dev/null 2>&1 || true
  local picture
  case ${package,,} in
    *.ims) picture=$(find "$scratch" -maxdepth 1 -iname thumbnail.gif | head -n 1) ;;
    *.imw) picture=$ICON ;;
    *) picture=$(find "$scratch" -maxdepth 1 \( -iname '*.gif' -o -iname '*.jpg' -o -iname '*.bmp' \) | sort | head -n 1) ;;
  esac
  [ -n "$picture" ] || picture=$ICON
  convert "$picture[0]" -thumbnail "${SIZE}x${SIZE}" "png:$out"
  rm -rf "$scratch"
}
export -f peer
export WORK SIZE ICON

# One warm-up, as the first thumbnail of a session pays for loading the
# libraries from disk.
first=$(find "$SAMPLES" -type f -name '*.im?' | sort | head -n 1)
"$THUMB" "$first" "$WORK/warm.png" "$SIZE" 2>/dev/null

python3 - "$THUMB" "$SAMPLES" "$SIZE" "$RUNS" "$WORK" <<'PY'
import glob, os, statistics, subprocess, sys, time
thumb, samples, size, runs, work = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
packages = sorted(glob.glob(os.path.join(samples, "**", "*.im?"), recursive=True))
def timed(cmd):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
        if done.returncode != 0:
            return None
    return statistics.median(times)
print(f"thumbnail size {size}, median of {runs} runs per package, seconds")
print(f"{'package':32} {'quillbox':>9} {'peer':>7} {'ratio':>6}")
worst = 0.0
for package in packages:
    name = os.path.relpath(package, samples)
    ours = timed([thumb, package, os.path.join(work, "ours.png"), size])
    theirs = timed(["bash", "-c", 'peer "$0" "$1"', package, os.path.join(work, "peer.png")])
    if ours is None:
        print(f"{name:32} {'failed':>9}")
        continue
    worst = max(worst, ours)
    ratio = f"{ours / theirs:6.1f}" if theirs else "     -"
    peer_text = f"{theirs:7.3f}" if theirs else "      -"
    print(f"{name:32} {ours:9.3f} {peer_text} {ratio}")
print(f"slowest package: {worst:.3f} s ({'within' if worst <= 1.0 else 'OVER'} the 1 s goal)")
PY
