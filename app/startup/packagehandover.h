#pragma once
// Packages that reach the main window other than through Select's dialog: a
// path from the command line or from a second start, and files dropped on
// the window.  Each is selected as if picked in the dialog
// (TfrmMain::selectGivenPackage), never while a modal window is up, and
// never from inside the drop itself, so the drag's source is not held up by
// a message box.
#include <QObject>
#include <QString>
#include <QStringList>

class QMimeData;
class TfrmMain;

class PackageHandOver : public QObject
{
    Q_OBJECT
public:
    // Watches the drags over `window` and every widget in it (the fields and
    // the preview included) from now on.
    explicit PackageHandOver(TfrmMain &window);
    ~PackageHandOver() override;

    // Brings the window forward and, when `path` is not empty, selects it
    // once no modal window is up.  Requests made while one is up are kept in
    // their order.
    void request(const QString &path);

    // The one local file a drag carries, else empty: folders, several files
    // and anything not a local file are not packages to select.
    static QString droppedPackage(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOverWindow(QObject *watched) const;
    void raiseWindow();
    void selectPending();

    TfrmMain &m_window;
    QStringList m_pending;
    bool m_scheduled = false;
};
