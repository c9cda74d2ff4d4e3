#!/usr/bin/env bash
# run.sh - times extraction through our cabinet library against the peers
# on the same input in one run, and prints the ratios.
#
# Usage:  bash bench/extract/run.sh [--busy] [--large] [BIN_DIR]
#   BIN_DIR  the program folder holding bench_extract and cabinet.so
#            (default: build/bin under the project root)
#   --busy   also time the mixed cabinet again while a second process keeps
#            one core busy (yes > /dev/null, started and stopped here)
#   --large  also build an MSZIP cabinet of ~1 GB of files (615 MB) and report peak resident
#            memory while extracting it (slow: gcab needs about a minute)
# Environment:
#   WORK=DIR      corpus, cabinets and scratch output (default /tmp/quillbox-bench-extract)
#   CORPUS=DIR    an existing corpus made by make-corpus.py (packages/ and mixed/)
#   RUNS=7 WARMUP=1  timed runs and warm-ups per command
#
# The corpus comes from make-corpus.py in ../shared/bench (fixed seed, so the
# figures compare with ../shared/bench/BASELINES.md).  Where that folder is
# absent, pass CORPUS= a folder of the same shape: packages/<name>/ holding a
# few files each, and mixed/ holding any tree of files.
# Needs gcab, cabextract, bsdtar and python3 (which does the timing).
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
LARGE=0 BUSY=0 BIN_ARG=
for a in "$@"; do
  case $a in
    --large) LARGE=1 ;;
    --busy) BUSY=1 ;;
    *) BIN_ARG=$a ;;
  esac
done
BIN=$(cd "${BIN_ARG:-$ROOT/build/bin}" && pwd)
WORK=${WORK:-/tmp/quillbox-bench-extract}
RUNS=${RUNS:-7}; WARMUP=${WARMUP:-1}
BENCH=$BIN/bench_extract
[ -x "$BENCH" ] && [ -f "$BIN/cabinet.so" ] || { echo "run.sh: build bench_extract and cabinet first ($BIN)" >&2; exit 1; }
# Timings of an unoptimised build say nothing; a Debug build (or a cache
# configured with an empty build type) is refused rather than timed.
CACHE=$BIN/../CMakeCache.txt
if [ -f "$CACHE" ] && grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Debug)?$' "$CACHE"; then
  echo "run.sh: $BIN is not an optimised build; configure with -DCMAKE_BUILD_TYPE=Release or RelWithDebInfo" >&2
  exit 1
fi
for t in gcab cabextract bsdtar python3; do
  command -v $t >/dev/null || { echo "run.sh: $t not found" >&2; exit 1; }
done

mkdir -p "$WORK"
CORPUS=${CORPUS:-$WORK/corpus}
if [ ! -d "$CORPUS/mixed" ]; then
  GEN=$ROOT/../shared/bench/make-corpus.py
  [ -f "$GEN" ] || { echo "run.sh: no corpus; set CORPUS= (see the header)" >&2; exit 1; }
  echo "== making the corpus in $CORPUS"
  rm -rf "$CORPUS"; python3 "$GEN" "$CORPUS" > /dev/null
fi
CABS=$WORK/cabs
if [ ! -f "$CABS/mixed-mszip.cab" ]; then
  echo "== building cabinets with gcab -z"
  rm -rf "$CABS"; mkdir -p "$CABS/pkg"
  ( cd "$CORPUS" && find mixed -type f | sort > "$WORK/mixed.list" )
  ( cd "$CORPUS" && mapfile -t files < "$WORK/mixed.list" && gcab -c -z "$CABS/mixed-mszip.cab" "${files[@]}" )
  for d in "$CORPUS"/packages/*/; do
    n=${d%/}; n=${n##*/}
    ( cd "$d" && gcab -c -z "$CABS/pkg/$n.cab" * )
  done
fi
S=$WORK/scratch; M=$CABS/mixed-mszip.cab; P=$CABS/pkg

echo "== checking that our output matches the corpus"
rm -rf "$S"; mkdir -p "$S"
"$BENCH" "$M" "$S" && diff -r "$CORPUS/mixed" "$S/mixed" > /dev/null && echo "mixed cab: identical"
rm -rf "$S"; mkdir -p "$S"
"$BENCH" --many "$P" "$S" && diff -r "$CORPUS/packages" "$S" > /dev/null && echo "200 package cabs: identical"

# "WALL CPU": median wall-clock and median CPU (user+sys of the command and
# its children) seconds of a command, each run after a prepare command.  On
# a shared machine CPU time is the steadier of the two.
median() {  # median PREPARE COMMAND
  python3 - "$1" "$2" "$RUNS" "$WARMUP" <<'PY'
import resource, subprocess, sys, time, statistics
prep, cmd, runs, warm = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
wall, cpu = [], []
def used():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
for i in range(warm + runs):
    subprocess.run(["bash", "-c", prep], check=True)
    c, t = used(), time.perf_counter()
    subprocess.run(["bash", "-c", cmd], check=True, stdout=subprocess.DEVNULL)
    if i >= warm:
        wall.append(time.perf_counter() - t)
        cpu.append(used() - c)
print("%.4f %.4f" % (statistics.median(wall), statistics.median(cpu)))
PY
}
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
# The three per-round ratios, then their median.
ratios() { python3 -c "import sys; r = sys.argv[1:]; print(' '.join(r), '(median %s)' % sorted(r, key=float)[len(r) // 2])" "$@"; }

q() { printf '%q' "$1"; }
PREP="rm -rf $(q "$S") && mkdir -p $(q "$S")"
PREP_PKG="$PREP && cd $(q "$P") && for f in *.cab; do mkdir -p $(q "$S")/\${f%.cab}; done"
# Interleave the tools within each round so that load on the machine hits
# all of them alike; the ratio is taken per round, then the median.
mixed_group() {  # mixed_group TITLE
  echo "== extract the mixed MSZIP cabinet ($(du -h "$M" | cut -f1))$1, $RUNS runs each, 3 rounds"
  local -a r_cab r_bsd c_cab c_bsd
  local round cw cc bw bc ow oc
  for round in 1 2 3; do
    read -r cw cc <<< "$(median "$PREP" "cabextract -q -d $(q "$S") $(q "$M")")"
    read -r bw bc <<< "$(median "$PREP" "bsdtar -xf $(q "$M") -C $(q "$S")")"
    read -r ow oc <<< "$(median "$PREP" "$(q "$BENCH") $(q "$M") $(q "$S")")"
    echo "round $round (wall / cpu s): cabextract $cw / $cc  bsdtar $bw / $bc  ours $ow / $oc"
    r_cab+=("$(ratio "$ow" "$cw")"); r_bsd+=("$(ratio "$ow" "$bw")")
    c_cab+=("$(ratio "$oc" "$cc")"); c_bsd+=("$(ratio "$oc" "$bc")")
  done
  echo "ours / cabextract$1: wall $(ratios "${r_cab[@]}"); cpu $(ratios "${c_cab[@]}")   (goal <= 0.5)"
  echo "ours / bsdtar$1:     wall $(ratios "${r_bsd[@]}"); cpu $(ratios "${c_bsd[@]}")"
}
mixed_group ""
if [ $BUSY = 1 ]; then
  yes > /dev/null &
  YES_PID=$!
  trap 'kill $YES_PID 2>/dev/null' EXIT
  mixed_group ", yes > /dev/null beside it"
  kill $YES_PID; wait $YES_PID 2>/dev/null || true
  trap - EXIT
fi

echo "== extract 200 package cabinets: ours in one process vs cabextract once per cabinet"
LOOP="cd $(q "$P") && for f in *.cab; do cabextract -q -d $(q "$S")/\${f%.cab} \$f; done"
declare -a r_pkg c_pkg
for round in 1 2 3; do
  read -r cw cc <<< "$(median "$PREP_PKG" "$LOOP")"
  read -r ow oc <<< "$(median "$PREP_PKG" "$(q "$BENCH") --many $(q "$P") $(q "$S")")"
  echo "round $round (wall / cpu s): cabextract loop $cw / $cc  ours $ow / $oc"
  r_pkg+=("$(ratio "$ow" "$cw")"); c_pkg+=("$(ratio "$oc" "$cc")")
done
echo "ours / cabextract loop: wall $(ratios "${r_pkg[@]}"); cpu $(ratios "${c_pkg[@]}")   (goal <= 0.5)"

if [ $LARGE = 1 ]; then
  BIG=$CABS/large-mszip.cab
  if [ ! -f "$BIG" ]; then
    echo "== building a ~1 GB cabinet (16 copies of the mixed corpus)"
    L=$WORK/large; rm -rf "$L"; mkdir -p "$L"
    for i in $(seq -w 1 16); do cp -r "$CORPUS/mixed" "$L/copy$i"; done
    ( cd "$L" && find . -type f | sed 's|^\./||' | sort > "$WORK/large.list" && mapfile -t files < "$WORK/large.list" && gcab -c -z "$BIG" "${files[@]}" )
    rm -rf "$L"
  fi
  echo "== peak resident memory extracting $(du -h "$BIG" | cut -f1) cabinet"
  rm -rf "$S"; mkdir -p "$S"
  /usr/bin/time -f "ours: %M KB peak RSS, %e s   (goal < 65536 KB)" "$BENCH" "$BIG" "$S"
  rm -rf "$S"; mkdir -p "$S"
  /usr/bin/time -f "cabextract: %M KB peak RSS, %e s" cabextract -q -d "$S" "$BIG"
fi
rm -rf "$S"
echo "== done"
