#!/bin/sh
# Runs a test executable headless: offscreen windows, the web engine without
# its sandbox (tests may run as root) and sound into a file.  Values already
# set in the environment win.
: "${QT_QPA_PLATFORM:=offscreen}"
: "${QTWEBENGINE_DISABLE_SANDBOX:=1}"
: "${SDL_AUDIODRIVER:=disk}"
# A Wine prefix of the user's (~/.wine) is never a test's registry; the Wine
# tests make their own.
: "${QUILLBOX_WINEPREFIX=}"
export QT_QPA_PLATFORM QTWEBENGINE_DISABLE_SANDBOX SDL_AUDIODRIVER QUILLBOX_WINEPREFIX

# Every run gets a desktop of its own: settings, data, caches and runtime
# folder of its own, and of the machine's shared desktop data only the MIME
# database.  File-type defaults, menu entries and settings installed on the
# machine (Quillbox's own Debian package among them) never reach a test, and
# tests running side by side never see each other's.
desktop=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-test-desktop.XXXXXX") || exit 1
mkdir -p "$desktop/share" "$desktop/config-dirs" "$desktop/config" "$desktop/data" "$desktop/cache" "$desktop/runtime"
chmod 700 "$desktop/runtime"
[ -d /usr/share/mime ] && ln -s /usr/share/mime "$desktop/share/mime"
XDG_DATA_DIRS=$desktop/share
XDG_CONFIG_DIRS=$desktop/config-dirs
XDG_CONFIG_HOME=$desktop/config
XDG_DATA_HOME=$desktop/data
XDG_CACHE_HOME=$desktop/cache
XDG_RUNTIME_DIR=$desktop/runtime
export XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

"$@"
status=$?
rm -rf "$desktop"
exit $status
