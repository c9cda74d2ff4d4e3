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
exec "$@"
