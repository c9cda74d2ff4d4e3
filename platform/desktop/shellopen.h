#pragma once
// The shell's "open" verb: hands a file to whatever application the desktop
// associates with it.  Like the Windows call it stands in for, it is
// fire-and-forget: the caller learns only whether the request could be made.
#include <QString>
#include <QtGlobal>
#include <memory>

namespace platform {

class ShellOpener
{
public:
    virtual ~ShellOpener() = default;

    // Asks the desktop to open `path`.  `ownerWindow` is the native handle of
    // the window on whose behalf the request is made (0 for none); the Linux
    // desktop does not use it, but callers pass it as the design asks.
    // Returns false only when the request could not be started.
    virtual bool open(const QString &path, quintptr ownerWindow) = 0;
};

// The desktop entry Quillbox is installed under.
inline constexpr char quillboxDesktopId[] = "quillbox.desktop";

// xdg-open, started detached with the path as its single argument, never
// through a shell, so no character of the path can turn into a command.
// A file whose handler on this desktop is Quillbox itself is not opened: the
// hand-over would only start Quillbox again on the package it just made.
class XdgShellOpener : public ShellOpener
{
public:
    bool open(const QString &path, quintptr ownerWindow) override;

    // Whether the desktop's handler for `path` is Quillbox, by
    // `xdg-mime query filetype` and `xdg-mime query default`.
    static bool handsBackToUs(const QString &path);
};

std::shared_ptr<ShellOpener> defaultShellOpener();

} // namespace platform
