#!/usr/bin/env bash
# LZX against our MSZIP and against storing, in one run on the shared
# benchmark corpus: cabinet sizes per kind of file and compression speed at
# the smallest and the largest window.
#
#   bench/lzx/run.sh [BUILD_DIR]
#
# BUILD_DIR defaults to ./build; bench_create and cabinet.so come from its
# bin/.  The corpus is made with make-corpus.py under $QUILLBOX_BENCH_DIR
# (default: $TMPDIR or /tmp, in quillbox-bench/) when missing.
#
# Sets, each packed the way the program packs (folder threshold 900000):
#   text      the text and HTML files of mixed/ (.htm .txt .xml .csv), one cabinet
#   pages     Flavor.htm and Content.ini of every package, a cabinet each
#   noise     the random files of mixed/ (.jpg .gif .zip .bin), one cabinet
#   pictures  the pictures of every package, a cabinet each
#   mixed     all of mixed/, one cabinet (speed)
# MSZIP is ours (zlib level 6, the previous block as history).  Beside it
# stands MSZIP at zlib's best level 9 with the same history, worked out here
# with Python's zlib over each set as one stream (which only flatters it);
# the goals are checked against both.  wimlib's LZX (wimtools) on the text
# set stands beside our lzx:21 and lzx:15 when it is installed, its CPU time
# against ours ROUNDS times in turn; its library compresses each package's
# pages beside ours too.
# Speed is input bytes per CPU second of bench_create, which compresses LZX
# on one thread (MSZIP uses its worker threads; CPU time adds them up):
# once per set beside the sizes, and ROUNDS (default 3) times on the whole
# mixed set, where the median counts.  On a shared machine CPU time is the
# fairer figure, but cache contention still slows every run.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bin/bench_create
[ -x "$BENCH" ] || { echo "no $BENCH: build the bench_create target first" >&2; exit 1; }
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BUILD"
use_bench_corpus "$ROOT"
exec python3 - "$BENCH" "$CORPUS" "$WORK/lzx" "${ROUNDS:-3}" <<'PY'
import os, resource, shutil, statistics, struct, subprocess, sys, time, zlib

bench, corpus, scratch, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
TEXT, NOISE = (".htm", ".txt", ".xml", ".csv"), (".jpg", ".gif", ".zip", ".bin")

def files_under(folder):
    out = []
    for dp, dn, fn in os.walk(folder):
        out += [os.path.join(dp, f) for f in fn]
    return sorted(out)

def link_set(name, files, root):
    """A folder of symbolic links to `files`, keeping their paths below root."""
    base = os.path.join(scratch, "sets", name)
    for f in files:
        dst = os.path.join(base, os.path.relpath(f, root))
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        os.symlink(f, dst)
    return base

mixed = os.path.join(corpus, "mixed")
packages = os.path.join(corpus, "packages")
mixed_files = files_under(mixed)
package_files = files_under(packages)
sets = {
    "text": (link_set("text", [f for f in mixed_files if f.endswith(TEXT)], mixed), False),
    "pages": (link_set("pages", [f for f in package_files if f.endswith((".htm", ".ini"))], packages), True),
    "noise": (link_set("noise", [f for f in mixed_files if f.endswith(NOISE)], mixed), False),
    "pictures": (link_set("pictures", [f for f in package_files if f.endswith((".jpg", ".gif"))], packages), True),
    "mixed": (mixed, False),
}

def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def build(set_name, mode):
    """Builds the set's cabinet(s); returns (total cabinet bytes, CPU seconds)."""
    folder, each = sets[set_name]
    out = os.path.join(scratch, "out", set_name + "-" + mode)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    flags = {"stored": ["--store"], "mszip": []}.get(mode, ["--lzx", mode[3:]])
    target = out if each else os.path.join(out, "all.cab")
    c = cpu_of_children()
    subprocess.run([bench] + flags + (["--each"] if each else []) + [target, folder], check=True)
    cpu = cpu_of_children() - c
    cabs = files_under(out)
    for cab in cabs[:3]:
        if subprocess.run(["cabextract", "-q", "-t", cab], stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("cabextract -t failed on " + cab)
    return sum(os.path.getsize(f) for f in cabs), cpu, cabs

def payload(cab):
    """Compressed bytes of all CFDATA records of a cabinet without reserves."""
    with open(cab, "rb") as f:
        b = f.read()
    folders = struct.unpack_from("<H", b, 0x1A)[0]
    total = 0
    for i in range(folders):
        off, blocks = struct.unpack_from("<IH", b, 0x24 + 8 * i)
        for _ in range(blocks):
            size = struct.unpack_from("<H", b, off + 4)[0]
            total += size
            off += 8 + size
    return total

def mszip9(files):
    """MSZIP payload at zlib level 9, each 32 KB block with the previous as history."""
    data = b"".join(open(f, "rb").read() for f in files)
    total, prev = 0, b""
    for i in range(0, len(data), 32768):
        block = data[i:i + 32768]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zdict=prev) if prev else zlib.compressobj(9, zlib.DEFLATED, -15, 9)
        total += 2 + len(c.compress(block) + c.flush())
        prev = block
    return total

def set_bytes(set_name):
    return sum(os.path.getsize(f) for f in files_under(sets[set_name][0]))

modes = ["stored", "mszip"] + ["lzx%d" % w for w in range(15, 22)]
print("Cabinet bytes per set (against our MSZIP, the better of ours and MSZIP at level 9, and storing),")
print("and input MB per CPU second of that one build:")
results = {}
for s in ("text", "pages", "noise", "pictures"):
    raw = set_bytes(s)
    sizes, cpus = {}, {}
    for m in modes:
        size, cpu, cabs = build(s, m)
        sizes[m], cpus[m] = size, cpu
        if m == "mszip":
            groups = {}
            for f in files_under(sets[s][0]):
                groups.setdefault(os.path.dirname(f) if sets[s][1] else "", []).append(f)
            sizes["mszip9"] = size - sum(payload(c) for c in cabs) + sum(mszip9(g) for g in groups.values())
    results[s] = sizes
    best_zip = min(sizes["mszip"], sizes["mszip9"])
    print("  %-9s %10d input bytes" % (s, raw))
    for m in modes + ["mszip9"]:
        speed = "%6.1f MB/s" % (raw / 1e6 / cpus[m]) if cpus.get(m) else "          "
        print("    %-8s %10d  %.4f of input  %.4f of MSZIP  %.4f of best MSZIP  %.4f of stored  %s"
              % (m, sizes[m], sizes[m] / raw, sizes[m] / sizes["mszip"], sizes[m] / best_zip,
                 sizes[m] / sizes["stored"], speed))

# wimlib's LZX, the best open LZX compressor, on the text set in the same
# run: solid, 2 MiB chunks (it starts afresh at each, we at each folder),
# one thread, links followed (the set is a folder of links).
def wimlib(level):
    out = os.path.join(scratch, "text-wimlib-%d.wim" % level)
    c = cpu_of_children()
    subprocess.run(["wimlib-imagex", "capture", sets["text"][0], out, "--solid",
                    "--solid-compress=LZX:%d" % level, "--solid-chunk-size=2097152", "--threads=1",
                    "--no-acls", "--dereference"], check=True, stdout=subprocess.DEVNULL)
    return os.path.getsize(out), cpu_of_children() - c

def wimlib_pages():
    """wimlib's LZX over each package's pages as one buffer, as a cabinet's
    folder holds them: the compressed bytes without any container, through
    its library (ctypes), or None without it."""
    import ctypes
    try:
        lib = ctypes.CDLL("libwim.so.15")
    except OSError:
        return None
    lib.wimlib_compress.restype = ctypes.c_size_t
    groups = {}
    for f in files_under(sets["pages"][0]):
        groups.setdefault(os.path.dirname(f), []).append(f)
    total = 0
    for files in groups.values():
        data = b"".join(open(f, "rb").read() for f in files)
        c = ctypes.c_void_p()
        if lib.wimlib_create_compressor(2, ctypes.c_size_t(len(data)), 100, ctypes.byref(c)) != 0:
            return None
        out = ctypes.create_string_buffer(len(data) + 4096)
        n = lib.wimlib_compress(data, ctypes.c_size_t(len(data)), out, ctypes.c_size_t(len(data) + 4096), c)
        lib.wimlib_free_compressor(c)
        total += n or len(data)
    return total

wim = {}
if shutil.which("wimlib-imagex"):
    # Ours and wimlib's in turn, the ratio of CPU time taken pair by pair, so
    # that it holds while a shared machine's speed drifts.
    print("The text set beside wimlib (Debian's wimtools), bytes and CPU seconds (median of %d pairs):" % rounds)
    pairs = []
    for _ in range(rounds):
        ours_cpu = build("text", "lzx21")[1]
        wim[100] = wimlib(100)
        pairs.append((ours_cpu, wim[100][1]))
    text_cpu = {"lzx21": statistics.median(p[0] for p in pairs), "lzx15": build("text", "lzx15")[1]}
    cpu_ratio = statistics.median(p[0] / p[1] for p in pairs)
    wim[100] = (wim[100][0], statistics.median(p[1] for p in pairs))
    wim[50] = wimlib(50)
    for level in (100, 50):
        print("  wimlib LZX:%-3d %10d  %6.2f CPU s" % (level, wim[level][0], wim[level][1]))
    for m in ("lzx21", "lzx15"):
        print("  ours %-8s  %10d  %6.2f CPU s  %.4f of wimlib LZX:100's bytes, %.2f of its CPU time"
              % (m, results["text"][m], text_cpu[m], results["text"][m] / wim[100][0], text_cpu[m] / wim[100][1]))
    print("  ours lzx21 against wimlib LZX:100, CPU time pair by pair: %.2f" % cpu_ratio)
    wim_pages = wimlib_pages()
    if wim_pages:
        ours_pages = sum(payload(c) for c in build("pages", "lzx21")[2])
        print("The pages beside wimlib's LZX:100 over each package's pages, compressed bytes without containers:")
        print("  wimlib %d, ours lzx21 %d: %.4f of wimlib's" % (wim_pages, ours_pages, ours_pages / wim_pages))
else:
    print("wimlib-imagex is not installed (Debian: wimtools): no comparison with wimlib")

print("Speed, input MB per CPU second (median of %d):" % rounds)
speeds = {}
for s in ("mixed",):
    raw = set_bytes(s)
    for m in ("mszip", "lzx15", "lzx21"):
        cpus = [build(s, m)[1] for _ in range(rounds)]
        speeds[(s, m)] = raw / 1e6 / statistics.median(cpus)
        print("  %-6s %-6s %7.1f MB/s  (%.2f CPU s for %.1f MB)" % (s, m, speeds[(s, m)], statistics.median(cpus), raw / 1e6))

def verdict(ok):
    return "met" if ok else "MISSED"

print("Goals:")
for s in ("text", "pages"):
    r = results[s]
    for m, name, goal in (("lzx15", "lzxLowest", 0.05), ("lzx21", "lzxHighest", 0.15)):
        ours, level9 = 1 - r[m] / r["mszip"], 1 - r[m] / r["mszip9"]
        print("  %-6s %-10s %.1f %% smaller than our MSZIP (goal %d %%): %s; %.1f %% smaller than MSZIP at level 9: %s"
              % (s, name, 100 * ours, 100 * goal, verdict(ours >= goal), 100 * level9, verdict(level9 >= goal)))
for s in ("noise", "pictures"):
    r = results[s]
    worst = max(r["lzx%d" % w] for w in range(15, 22)) / r["stored"] - 1
    print("  %-8s largest LZX %.3f %% larger than stored (goal at most 0.5 %%): %s" % (s, 100 * worst, verdict(worst <= 0.005)))
if wim:
    ratio, cpu = results["text"]["lzx21"] / wim[100][0], cpu_ratio
    print("  text   lzx:21 %.4f of wimlib LZX:100's bytes (goal at most 1): %s; %.2f of its CPU time (goal at most 0.5): %s"
          % (ratio, verdict(ratio <= 1), cpu, verdict(cpu <= 0.5)))
    rate = set_bytes("text") / 1e6 / text_cpu["lzx15"]
    print("  text   lzx:15 %.1f MB/s of the text set (goal no slower than 9.6 MB/s): %s" % (rate, verdict(rate >= 9.6)))
r = results["pages"]
print("  pages  lzx:21 %.1f %% smaller than our MSZIP (goal 5 %%): %s"
      % (100 * (1 - r["lzx21"] / r["mszip"]), verdict(1 - r["lzx21"] / r["mszip"] >= 0.05)))
for m, goal in (("lzx15", 15), ("lzx21", 5)):
    v = speeds[("mixed", m)]
    print("  speed %s on mixed %.1f MB/s (goal %d MB/s): %s" % (m, v, goal, verdict(v >= goal)))
shutil.rmtree(scratch, ignore_errors=True)
PY
