#!/usr/bin/env bash
# Installs the Debian packages Quillbox needs, skipping those already present.
# Usage: scripts/deps.sh build|test
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libmspack-dev zlib1g-dev libisal-dev libx11-dev libgl-dev
  libsdl2-dev libsdl2-mixer-dev
  # Translations: lrelease and its CMake functions; Qt's own texts translated.
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # Play: SDL2_mixer renders MIDI with FluidSynth and a General MIDI soundfont.
  libsdl2-2.0-0 libsdl2-mixer-2.0-0 libfluidsynth3 timgm6mb-soundfont
  # Export renders a MIDI sound to WAV with FluidSynth itself.
  libfluidsynth-dev
  # The library's index: SQLite through Qt SQL.
  libqt6sql6-sqlite
  libgtest-dev libgmock-dev
  fp-utils fonts-dejavu-core
  # A Tahoma made to the metrics the windows are laid out for.
  fonts-wine
  xvfb xauth
  xdg-utils xchm
  # Installing and packaging: the menu entry's check, the file types, the
  # Debian package and its check.
  desktop-file-utils shared-mime-info libfile-mimeinfo-perl dpkg-dev fakeroot lintian
)
# Help opens the help file through xdg-open; xchm is the viewer it finds
# (Debian's xchm registers itself for application/vnd.ms-htmlhelp).
# Independent readers and writers of cabinets, used by the interop tests.
test_packages=(cabextract 7zip libarchive-tools gcab
  # A terminal whose screen the tests read back: the progress bar's.
  tmux
  # The manual pages, rendered as a user reads them.
  man-db
  # The shells whose completion is shipped, asked for completions.
  bash-completion zsh fish
  # The benchmark corpus the interop tests read is made by a Python script.
  python3
  # An independent validator for the standard pages an export writes.
  tidy
  # Wine and the mingw-w64 compiler: the tests of a mail client installed under
  # Wine and the interop tests against Windows' own cabinet library.
  wine64 g++-mingw-w64-x86-64)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
