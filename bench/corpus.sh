# Sourced by the benchmark scripts that time a build against the shared
# corpus: the build check and the corpus they all need.

# Ratios from an unoptimised build would mislead: refuse a Debug build or a
# cache configured with an empty build type.
require_optimised_build() {
  if grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Debug)?$' "$1/CMakeCache.txt" 2> /dev/null; then
    echo "$1 is not an optimised build: configure it with -DCMAKE_BUILD_TYPE=Release" >&2
    exit 1
  fi
}

# Sets WORK (under $QUILLBOX_BENCH_DIR, else the temporary folder) and
# CORPUS (the given folder, else WORK/corpus), making the corpus with
# make-corpus.py from ../shared (or $QUILLBOX_SHARED_DIR) when it is missing.
# Usage: use_bench_corpus ROOT [CORPUS]
use_bench_corpus() {
  WORK=${QUILLBOX_BENCH_DIR:-${TMPDIR:-/tmp}/quillbox-bench}
  CORPUS=${2:-$WORK/corpus}
  if [ ! -d "$CORPUS/mixed" ]; then
    mkdir -p "$WORK"
    python3 "${QUILLBOX_SHARED_DIR:-$1/../shared}/bench/make-corpus.py" "$CORPUS"
  fi
}

# Ends every process started with XDG_RUNTIME_DIR=$1: the thumbnailer's page
# service runs on in the benchmark's runtime folder after the benchmark.
# Usage: end_processes_of_runtime DIR
end_processes_of_runtime() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    if grep -qz "^XDG_RUNTIME_DIR=$1\$" "$environ" 2>/dev/null; then
      pid=${environ#/proc/}
      kill -TERM "${pid%/environ}" 2>/dev/null || true
    fi
  done
}
