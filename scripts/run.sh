#!/usr/bin/env bash
# Builds Quillbox and starts it.  Installs what it needs.  On a machine with
# no display it starts Quillbox on a virtual X display, saves a screenshot of
# the main window and prints the picture's path.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

bash scripts/deps.sh build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the program and what it needs beside it; the tests are the test
# command's.
cmake --build build -j "$(nproc)" --target quillbox_program

app="$top/build/bin/quillbox"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The web renderer cannot use its sandbox as root, and Quillbox will not
  # run without it unless told to: the user who ran sudo gets the program,
  # in their own session, with the sandbox.
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    exec sudo -u "$SUDO_USER" env DISPLAY="${DISPLAY:-}" WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}" \
      XAUTHORITY="${XAUTHORITY:-$(getent passwd "$SUDO_USER" | cut -d: -f6)/.Xauthority}" \
      XDG_RUNTIME_DIR="/run/user/$(id -u "$SUDO_USER")" "$app"
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Running as root: Quillbox starts with --no-sandbox, its web renderer without a sandbox." >&2
    exec "$app" --no-sandbox
  fi
  exec "$app"
fi
sandbox=()
if [ "$(id -u)" -eq 0 ]; then
  echo "Running as root: Quillbox starts with --no-sandbox, its web renderer without a sandbox." >&2
  sandbox=(--no-sandbox)
fi

shot="$top/build/quillbox-main-window.png"
rm -f "$shot"
display_number=99
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display_number" ] && break
  sleep 0.1
done
DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb QUILLBOX_SCREENSHOT="$shot" "$app" "${sandbox[@]}"
if [ ! -s "$shot" ]; then
  echo "Quillbox started but no screenshot was made" >&2
  exit 1
fi
echo "$shot"
