#!/usr/bin/env bash
# Cabinet creation: our FCI (bench_create, MSZIP) against gcab -c -z on the
# shared benchmark corpus, timed in one run on the same input.
#
#   bench/create/run.sh [BUILD_DIR] [--big]
#
# BUILD_DIR defaults to ./build; bench_create and cabinet.so come from its
# bin/.  The corpus is made with make-corpus.py under $QUILLBOX_BENCH_DIR
# (default: $TMPDIR or /tmp, in quillbox-bench/) when missing; CORPUS=DIR
# names an existing one.  Each comparison runs three rounds of RUNS timed
# runs per command (default 3, ours and gcab alternating, after one
# warm-up each); the ratio is taken per round, then the median.  --big
# also builds a ~1 GB cabinet (the mixed set sixteen times over, by symlinks)
# and prints our peak resident memory.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
BIG=0
for a in "$@"; do
  case $a in
    --big) BIG=1 ;;
    *) BUILD=$(cd "$a" && pwd) ;;
  esac
done
BENCH=$BUILD/bin/bench_create
[ -x "$BENCH" ] || { echo "no $BENCH: build the bench_create target first" >&2; exit 1; }
command -v gcab > /dev/null || { echo "gcab is not installed" >&2; exit 1; }
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BUILD"
use_bench_corpus "$ROOT" "${CORPUS:-}"
exec python3 - "$BENCH" "$CORPUS" "$WORK/create" "${RUNS:-3}" "$BIG" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, time

bench, corpus, scratch, runs, big = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)

def files_under(folder):
    out = []
    for dp, dn, fn in os.walk(folder):
        out += [os.path.relpath(os.path.join(dp, f), folder) for f in fn]
    return sorted(out)

def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def measured(work):
    """(wall seconds, CPU seconds of the child processes) of work()."""
    c, t = cpu_of_children(), time.perf_counter()
    work()
    return time.perf_counter() - t, cpu_of_children() - c

def run(cmd, cwd=None):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def ratios(values):
    return "%s (median %.2f)" % (" ".join("%.2f" % v for v in values), statistics.median(values))

def compare(title, ours, peer, goals):
    """Three rounds of alternating runs; per round the medians of ours and
    the peer, and their ratio.  CPU time is printed too: on a shared, busy
    machine it shows the work done when the wall clock cannot."""
    print("== " + title)
    measured(ours); measured(peer)  # warm-up
    wall, cpu = [], []
    for r in range(3):
        a, b = [], []
        for _ in range(runs):
            a.append(measured(ours)); b.append(measured(peer))
        wa, wb = statistics.median(x[0] for x in a), statistics.median(x[0] for x in b)
        ca, cb = statistics.median(x[1] for x in a), statistics.median(x[1] for x in b)
        print("round %d (wall / cpu s): ours %.3f / %.3f   gcab %.3f / %.3f" % (r + 1, wa, ca, wb, cb))
        wall.append(wa / wb); cpu.append(ca / cb)
    print("ours / gcab -z: wall %s; cpu %s   %s" % (ratios(wall), ratios(cpu), goals))

mixed = os.path.join(corpus, "mixed")
mixed_files = ["mixed/" + f for f in files_under(mixed)]
ours_cab, gcab_cab = os.path.join(scratch, "ours.cab"), os.path.join(scratch, "gcab.cab")
compare("mixed set, one MSZIP cabinet",
        lambda: run([bench, ours_cab, mixed]),
        lambda: run(["gcab", "-c", "-z", gcab_cab] + mixed_files, cwd=corpus),
        "(goal: wall <= 0.5 idle, cpu <= 0.9)")
so, sg = os.path.getsize(ours_cab), os.path.getsize(gcab_cab)
print("%-34s ours %d   gcab %d   size ratio %.4f   (goal <= 0.97)" % ("mixed set, cabinet bytes", so, sg, so / sg))
ok = subprocess.run(["cabextract", "-q", "-t", ours_cab], stdout=subprocess.DEVNULL).returncode == 0
print("%-34s %s" % ("cabextract -t on ours", "passed" if ok else "FAILED"))

packages = os.path.join(corpus, "packages")
names = sorted(os.listdir(packages))
ours_dir, gcab_dir = os.path.join(scratch, "pkg-ours"), os.path.join(scratch, "pkg-gcab")
os.makedirs(gcab_dir, exist_ok=True)
listing = {n: files_under(os.path.join(packages, n)) for n in names}
def gcab_loop():
    for n in names:
        run(["gcab", "-c", "-z", os.path.join(gcab_dir, n + ".cab")] + listing[n], cwd=os.path.join(packages, n))
compare("%d package cabinets, ours in one process, gcab once per cabinet" % len(names),
        lambda: run([bench, "--each", ours_dir, packages]), gcab_loop, "")
so = sum(os.path.getsize(os.path.join(ours_dir, n + ".cab")) for n in names)
sg = sum(os.path.getsize(os.path.join(gcab_dir, n + ".cab")) for n in names)
print("%-34s ours %d   gcab %d   size ratio %.4f" % ("package cabinets, bytes", so, sg, so / sg))

if big:
    tree = os.path.join(scratch, "big")
    for i in range(16):
        for f in files_under(mixed):
            dst = os.path.join(tree, "copy%02d" % i, f)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            os.symlink(os.path.join(mixed, f), dst)
    big_cab = os.path.join(scratch, "big.cab")
    t = time.perf_counter()
    out = subprocess.run([bench, "--rss", big_cab, tree], check=True, capture_output=True, text=True).stdout
    print("%-34s %.1f s, %s, cabinet %d bytes" % ("~1 GB build", time.perf_counter() - t, out.strip(),
                                                   os.path.getsize(big_cab)))
shutil.rmtree(scratch, ignore_errors=True)
PY
