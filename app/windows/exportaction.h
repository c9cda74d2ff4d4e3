#pragma once
// Export from the window: an action on the preview's context menu and on
// Ctrl+E, beside the fixed form rather than on it.  It asks for the format
// and the folder, writes the selected package there (content/exportpackage.h)
// and says what was written and what was left out, with a button that opens
// the folder.  The preview stays as it is.
#include <QObject>

class QAction;
class TfrmMain;

class ExportAction : public QObject
{
    Q_OBJECT
public:
    explicit ExportAction(TfrmMain &window);

    QAction *action() const { return m_action; }
    // What the action does, for a click or a key.
    void run();

private:
    TfrmMain &m_window;
    QAction *m_action = nullptr;
    int m_lastFormat = 0; // the format chosen last, offered first next time
};
