#pragma once
// The library from the main window: an action on Ctrl+L and on the kind
// group's context menu, beside the fixed form rather than on it.  The
// library window is made at its first opening and then kept, so that its
// grid and pictures are there the next time.  It is a window of its own, not
// the main window's child: either may lie above the other (Open brings the
// main window forward), and closing the main window still ends the program.
#include "app/windows/library/librarywindow.h"

#include <QObject>
#include <QPointer>

class QAction;
class TfrmMain;

class LibraryAction : public QObject
{
    Q_OBJECT
public:
    explicit LibraryAction(TfrmMain &window);
    // The library window goes with the main window.
    ~LibraryAction() override;

    QAction *action() const { return m_action; }
    // Shows the library window, made now if it is not yet.
    LibraryWindow &show();
    // The library window when it has been made.
    LibraryWindow *window() const { return m_library; }

private:
    TfrmMain &m_window;
    QAction *m_action = nullptr;
    QPointer<LibraryWindow> m_library;
};
