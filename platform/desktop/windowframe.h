#pragma once
// What the window manager draws around a window, asked for in the Motif hints
// every X11 window manager reads.
#include "platform/desktop/windowlist.h"

namespace platform {

// Asks for a frame with a border and a title bar only: no system menu, no
// minimise, maximise or close button, and the window may be moved but not
// closed, iconified, maximised or resized from its frame.  `display` is the
// Xlib display the window was made on (the toolkit's own, so the request
// follows the toolkit's in order) and must be set before the window is
// mapped.  Returns false when there is no display or window.
bool setTitleOnlyFrame(void *display, WindowHandle window);

} // namespace platform
