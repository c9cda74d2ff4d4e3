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
