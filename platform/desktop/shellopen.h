#pragma once
// The shell's "open" verb: hands a file to whatever application the desktop
// associates with it.  Like the Windows call it stands in for, it is
// fire-and-forget: the caller learns at once only whether the request could
// be made, and later, if it listens, what became of it.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace platform {

// What became of a request once the desktop had answered.
struct HandOverAnswer
{
    enum class Outcome {
        Opened,   // the handler was started
        KeptHere, // the handler is Quillbox itself: nothing was opened
        Failed,   // the handler could not be started
    };
    QString path;
    Outcome outcome = Outcome::Opened;
    QString handler; // the desktop entry (or program) it went to, when known
};

class ShellOpener
{
public:
    virtual ~ShellOpener() = default;

    // Asks the desktop to open `path`.  `ownerWindow` is the native handle of
    // the window on whose behalf the request is made (0 for none); the Linux
    // desktop does not use it, but callers pass it as the design asks.
    // Returns false only when the request could not be started.
    virtual bool open(const QString &path, quintptr ownerWindow) = 0;

    // Told, on the thread that made the request, what became of it: at once
    // by an opener that starts the handler itself, once the desktop has
    // answered by one that asks it in the background.
    using AnswerListener = std::function<void(const HandOverAnswer &)>;
    void setAnswerListener(AnswerListener listener) { m_listener = std::move(listener); }

protected:
    void tell(const HandOverAnswer &answer) const
    {
        if (m_listener)
            m_listener(answer);
    }
    AnswerListener listener() const { return m_listener; }

private:
    AnswerListener m_listener;
};

// How an opener asks the desktop which program takes a file: waiting for
// the answer (a command-line program), or in the background, the answer
// arriving as an event on the caller's thread (a window, which must not
// freeze while a slow desktop thinks).
enum class Asking { Waiting, InTheBackground };

// The desktop entry Quillbox is installed under.
inline constexpr char quillboxDesktopId[] = "quillbox.desktop";

// xdg-open, started detached with the path as its single argument, never
// through a shell, so no character of the path can turn into a command.
// A file whose handler on this desktop is Quillbox itself is not opened: the
// hand-over would only start Quillbox again on the package it just made.
class XdgShellOpener : public ShellOpener
{
public:
    explicit XdgShellOpener(Asking asking = Asking::Waiting)
        : m_asking(asking)
    {
    }

    bool open(const QString &path, quintptr ownerWindow) override;

    // Whether the desktop's handler for `path` is Quillbox, by
    // `xdg-mime query filetype` and `xdg-mime query default`.
    static bool handsBackToUs(const QString &path);

private:
    const Asking m_asking;
};

std::shared_ptr<ShellOpener> defaultShellOpener(Asking asking = Asking::Waiting);

} // namespace platform
