#pragma once
// The desktop's top-level windows, as far as the client-running check needs
// them: a search of their titles.
#include <QString>
#include <QtGlobal>

namespace platform {

// A native window handle; 0 means none.
using WindowHandle = quintptr;

// Titles longer than this are cut before the search, so text that begins
// late in a very long title is not seen (the Windows call reads at most 254
// characters).
constexpr int maxTitleLength = 254;

// The first top-level window, from the top of the stacking order down, whose
// title contains `text` (case-sensitive) within its first maxTitleLength
// characters.  Every window counts: hidden, minimised and our own included.
// Under a window manager the title of the client window inside each frame is
// read.  Returns 0 when none matches or when there is no X display.
WindowHandle FindWindowByTitle(const QString &text);

} // namespace platform
