#include "platform/desktop/windowframe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

// The Motif window-manager hints: five longs, as Motif's MwmUtil.h lays them out.
constexpr long mwmHintsFunctions = 1L << 0;
constexpr long mwmHintsDecorations = 1L << 1;
constexpr long mwmFuncMove = 1L << 2;
constexpr long mwmDecorBorder = 1L << 1;
constexpr long mwmDecorTitle = 1L << 3;
constexpr int mwmHintsElements = 5;

} // namespace

bool setTitleOnlyFrame(void *display, WindowHandle window)
{
    auto *x = static_cast<Display *>(display);
    if (!x || window == 0)
        return false;
    // Naming the functions allowed matters most: window managers such as
    // openbox draw the buttons by the functions and ignore the decoration
    // bits unless the title and handle both go.
    const long hints[mwmHintsElements] = {mwmHintsFunctions | mwmHintsDecorations, mwmFuncMove,
                                          mwmDecorBorder | mwmDecorTitle, 0, 0};
    const Atom motif = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x, static_cast<Window>(window), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints), mwmHintsElements);
    XFlush(x);
    return true;
}

} // namespace platform
