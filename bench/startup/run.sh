#!/usr/bin/env bash
# run.sh - time to the first window: quillbox against a minimal Qt Widgets
# window holding a web view (bench_minimalwindow), started in turn on a
# display of its own (Xvfb, no window manager), ROUNDS times each, the
# median counted.  The program starts as a user's would: a home of its own
# and a mail client whose data folder holds the shared samples.
#
#   bash bench/startup/run.sh [BUILD_DIR]      (ROUNDS=9 by default)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
. "$ROOT/bench/corpus.sh"
require_optimised_build "$BUILD"
for tool in bench_firstwindow bench_minimalwindow quillbox; do
  [ -x "$BUILD/bin/$tool" ] || { echo "run.sh: build $tool first" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-bench-start-XXXXXX")
XVFB=
trap '[ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"' EXIT

export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/home/.cache XDG_RUNTIME_DIR=$WORK/run QUILLBOX_REGISTRY=$WORK/registry.reg
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$WORK/client" && chmod 700 "$XDG_RUNTIME_DIR"
cp -r "$ROOT/../shared/samples/"{Letter,Ecard,Sound,Image,Skin} "$WORK/client/"
chmod -R u+w "$WORK/client"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\n"ApplicationPath"="%s"\n' "$WORK/client" > "$QUILLBOX_REGISTRY"
export LANGUAGE=en LANG=C.UTF-8 SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
XVFB=$!
read -r display <&3
export DISPLAY=:$display
"$BUILD/bin/bench_firstwindow" "${ROUNDS:-9}" quillbox -- "$BUILD/bin/quillbox" -- minimal -- "$BUILD/bin/bench_minimalwindow"
