/*
 * Puts one action on the main window and on the kind group's context menu, and show() answers it.
 * The first call builds the library window from the standard set-up with the main window's folders
 * and shell written over it; later calls bring that same window forward.
 */
#include "app/windows/libraryaction.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/UnitMain.h"
#include "app/windows/library/librarywindow.h"
#include "content/library/packageindex.h"

#include <QAction>

LibraryAction::LibraryAction(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
    , m_action(new QAction(tr("&Library..."), &window))
{
    m_action->setObjectName(QStringLiteral("actLibrary"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_action->setShortcutContext(Qt::WindowShortcut);
    m_action->setToolTip(tr("Show every package of the collection"));
    connect(m_action, &QAction::triggered, this, [this] { show(); });
    window.addAction(m_action);
    window.ContentRadioGroup->addAction(m_action);
    window.ContentRadioGroup->setContextMenuPolicy(Qt::ActionsContextMenu);
}

LibraryAction::~LibraryAction()
{
    // The library window has no parent that would delete it. The QPointer is null when it was
    // never made or is already gone, and deleting null does nothing.
    delete m_library;
}

LibraryWindow &LibraryAction::show()
{
    if (!m_library) {
        LibraryWindow::Setup setup = LibraryWindow::standardSetup();
        const ProgramState &state = m_window.state();
        setup.clientDataFolder = state.clientDataFolder;
        setup.programFolder = state.programFolder;
        setup.journalFolder = state.settingsFolder;
        setup.shell = m_window.services().shell;
        TfrmMain *main = &m_window;
        // Packages opened in the library come back to the main window through this.
        setup.open = [main](const QString &path) {
            main->selectGivenPackage(path);
            main->raise();
            main->activateWindow();
        };
        m_library = new LibraryWindow(std::move(setup));
        // Otherwise a library window left open would keep the program running after the main
        // window closes.
        m_library->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_library->show();
    m_library->raise();
    m_library->activateWindow();
    return *m_library;
}
