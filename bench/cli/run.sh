#!/usr/bin/env bash
# Batch conversion: `quillbox-cli convert --jobs 2` of the benchmark corpus's
# 200 packages in one process, against what a script does with the peers,
# one process each per package: cabextract it, edit its Content.ini with sed,
# pack it again with gcab -z.  Both are timed in the same run on the same
# packages, alternating; the ratio is ours / the peers'.
#
#   bench/cli/run.sh [BUILD_DIR]
#
# BUILD_DIR defaults to ./build; quillbox-cli and cabinet.so come from its
# bin/.  The corpus is made with make-corpus.py under $QUILLBOX_BENCH_DIR
# (default: $TMPDIR or /tmp, in quillbox-bench/) when missing, and its package
# folders are packed once with gcab -z as the packages both sides start from.
# ROUNDS sets the timed runs per side (default 5).  JOBS sets --jobs
# (default 2).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build
[ $# -gt 0 ] && BUILD=$(cd "$1" && pwd)
CLI=$BUILD/bin/quillbox-cli
[ -x "$CLI" ] || { echo "no $CLI: build the quillbox-cli target first" >&2; exit 1; }
for tool in cabextract gcab sed; do
  command -v $tool > /dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BUILD"
use_bench_corpus "$ROOT"
exec python3 - "$CLI" "$CORPUS/packages" "$WORK/cli" "${ROUNDS:-5}" "${JOBS:-2}" <<'PY'
import glob, os, resource, shutil, statistics, subprocess, sys, time

cli, packages, scratch, rounds, jobs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
shutil.rmtree(scratch, ignore_errors=True)
sources = os.path.join(scratch, "sources")
os.makedirs(sources)

# The packages both sides start from: each corpus folder as a letter.
folders = sorted(glob.glob(os.path.join(packages, "pkg*")))
for folder in folders:
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    subprocess.run(["gcab", "-c", "-z", "-n", os.path.join(sources, os.path.basename(folder) + ".imf")] + files,
                   check=True, stdout=subprocess.DEVNULL)
names = sorted(os.listdir(sources))

# What a user's script does with the peers, one process each per package.
PEER_SCRIPT = r'''
set -e
in=$1 work=$2 out=$3
for p in "$in"/*.imf; do
  n=$(basename "$p" .imf)
  cabextract -q -d "$work/$n" "$p"
  sed -i -e 's/^Collection=.*/Collection=Bench/' -e 's/^Display=.*/Display=Renamed/' \
         -e "s/^File=.*/File=_Bench-Renamed_$n.imf/" "$work/$n/Content.ini"
  gcab -c -z -n "$out/_bench-renamed_$n.imf" "$work/$n"/*
done
'''

def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def fresh(side):
    """A new round's folders, holding a copy of the packages (not timed)."""
    root = os.path.join(scratch, side)
    shutil.rmtree(root, ignore_errors=True)
    inputs = os.path.join(root, "in")
    shutil.copytree(sources, inputs)
    client = os.path.join(root, "client")
    for kind in ("Letter", "Ecard", "Sound", "Image", "Skin"):
        os.makedirs(os.path.join(client, kind))
    os.makedirs(os.path.join(root, "work"))
    os.makedirs(os.path.join(root, "tmp"))
    with open(os.path.join(root, "registry.reg"), "w") as reg:
        reg.write('REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"ApplicationPath"="%s"\r\n' % client)
    return root

def ours(runtime=None):
    """quillbox-cli with its private working folders in the temporary folder
    on disk, or, with `runtime`, in a session runtime folder in memory as a
    desktop session has it ($XDG_RUNTIME_DIR)."""
    root = fresh("ours")
    env = dict(os.environ, QUILLBOX_REGISTRY=os.path.join(root, "registry.reg"), TMPDIR=os.path.join(root, "tmp"))
    env.pop("XDG_RUNTIME_DIR", None)
    if runtime:
        shutil.rmtree(runtime, ignore_errors=True)
        os.makedirs(runtime, mode=0o700)
        env["XDG_RUNTIME_DIR"] = runtime
    args = [cli, "convert", "--kind", "letter", "--collection", "Bench", "--title", "Renamed", "--no-open",
            "--jobs", jobs] + [os.path.join(root, "in", n) for n in names]
    def work():
        subprocess.run(args, env=env, check=True, stdout=subprocess.DEVNULL)
    result = measured(work)
    made = len(os.listdir(os.path.join(root, "client", "Letter")))
    assert made == len(names), "quillbox-cli made %d packages" % made
    return result

def peers():
    root = fresh("peers")
    out = os.path.join(root, "client", "Letter")
    def work():
        subprocess.run(["bash", "-c", PEER_SCRIPT, "peers", os.path.join(root, "in"), os.path.join(root, "work"), out],
                       check=True, stdout=subprocess.DEVNULL)
    result = measured(work)
    made = len(os.listdir(out))
    assert made == len(names), "the peers made %d packages" % made
    return result

def measured(work):
    """(wall seconds, CPU seconds of the child processes) of work()."""
    c, t = cpu_of_children(), time.perf_counter()
    work()
    return time.perf_counter() - t, cpu_of_children() - c

# A RAM file system for the runtime folder, where the system has one.
runtime = os.path.join("/dev/shm", "quillbox-bench-run-%d" % os.getpid()) if os.path.isdir("/dev/shm") else None
sides = [("quillbox-cli, working folders in TMPDIR", lambda: ours())]
if runtime:
    sides.append(("quillbox-cli, in XDG_RUNTIME_DIR (tmpfs)", lambda: ours(runtime)))
sides.append(("peers: cabextract, sed, gcab -z", peers))
for _, side in sides:  # warm-up
    side()
times = {name: [] for name, _ in sides}
for _ in range(rounds):
    for name, side in sides:
        times[name].append(side())
peer = times[sides[-1][0]]
print("convert of %d packages, --jobs %s, %d rounds alternating; medians (goal: ratio <= 0.30)" % (len(names), jobs, rounds))
for name, _ in sides:
    wall = statistics.median(x[0] for x in times[name])
    cpu = statistics.median(x[1] for x in times[name])
    ratios = sorted(x[0] / y[0] for x, y in zip(times[name], peer))
    print("  %-42s %7.3f s wall  ratio %.2f (rounds %.2f-%.2f)   CPU %6.2f s  ratio %.2f"
          % (name, wall, statistics.median(ratios), ratios[0], ratios[-1], cpu,
             cpu / statistics.median(x[1] for x in peer)))
print("  load average now: %s" % " ".join("%.2f" % x for x in os.getloadavg()))
if runtime:
    shutil.rmtree(runtime, ignore_errors=True)
shutil.rmtree(scratch, ignore_errors=True)
PY
