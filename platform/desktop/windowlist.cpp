#include "platform/desktop/windowlist.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <memory>

namespace platform {
namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A window may vanish between listing and reading it; Xlib's default handler
// would end the program for that.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

class XErrorsIgnored
{
public:
    XErrorsIgnored() : m_previous(XSetErrorHandler(ignoreXError)) {}
    ~XErrorsIgnored() { XSetErrorHandler(m_previous); }
    XErrorsIgnored(const XErrorsIgnored &) = delete;
    XErrorsIgnored &operator=(const XErrorsIgnored &) = delete;

private:
    XErrorHandler m_previous;
};

// Holding the server keeps the stacking order still while it is walked.
class ServerGrab
{
public:
    explicit ServerGrab(Display *display) : m_display(display) { XGrabServer(m_display); }
    ~ServerGrab()
    {
        XUngrabServer(m_display);
        XFlush(m_display);
    }
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

private:
    Display *m_display;
};

struct Atoms
{
    Atom wmState;
    Atom netWmName;
    Atom utf8String;
};

std::vector<Window> childrenBottomToTop(Display *display, Window parent)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) && children) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

bool hasProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

// A window manager wraps each client in frames of its own; the client, the
// window that carries the title, is the one marked with WM_STATE.  Without a
// window manager there is no frame and the top-level window is the client.
Window clientWindow(Display *display, Window topLevel, const Atoms &atoms)
{
    std::deque<Window> pending{topLevel};
    while (!pending.empty()) {
        const Window window = pending.front();
        pending.pop_front();
        if (hasProperty(display, window, atoms.wmState))
            return window;
        for (Window child : childrenBottomToTop(display, window))
            pending.push_back(child);
    }
    return topLevel;
}

QString netWmName(Display *display, Window window, const Atoms &atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // Enough 32-bit units for any title we look at, in UTF-8.
    constexpr long maxLongs = maxTitleLength;
    QString title;
    if (XGetWindowProperty(display, window, atoms.netWmName, 0, maxLongs, False, atoms.utf8String, &type,
                           &format, &items, &after, &data) == Success
        && data && type == atoms.utf8String && format == 8) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(items));
    }
    if (data)
        XFree(data);
    return title;
}

QString wmName(Display *display, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    QString title;
    char **list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list && count > 0)
        title = QString::fromUtf8(list[0]);
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return title;
}

QString windowTitle(Display *display, Window window, const Atoms &atoms)
{
    const QString title = netWmName(display, window, atoms);
    return title.isEmpty() ? wmName(display, window) : title;
}

} // namespace

WindowHandle FindWindowByTitle(const QString &text)
{
    // Declared first so that it also covers the errors flushed on closing.
    XErrorsIgnored errorsIgnored;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    Display *d = display.get();
    const Atoms atoms{XInternAtom(d, "WM_STATE", False), XInternAtom(d, "_NET_WM_NAME", False),
                      XInternAtom(d, "UTF8_STRING", False)};
    ServerGrab grab(d);
    const std::vector<Window> topLevels = childrenBottomToTop(d, DefaultRootWindow(d));
    for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, *it, &attributes))
            continue;
        const Window client = clientWindow(d, *it, atoms);
        if (windowTitle(d, client, atoms).left(maxTitleLength).contains(text))
            return client;
    }
    return 0;
}

} // namespace platform
