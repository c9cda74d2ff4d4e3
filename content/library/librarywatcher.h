#pragma once
// Tells the library when something may have changed under its folders while
// the program runs: a package added, replaced, renamed or removed, a
// sub-folder made or a watched folder gone.  A burst of changes (a batch
// Convert, a copy of a hundred packages) is told once, a moment after it
// ends, so that one scan catches it all.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace content {

class LibraryWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LibraryWatcher(QObject *parent = nullptr);

    // Watches each root and every folder under it; a root that does not
    // exist is watched through the nearest folder above it that does.
    void watch(const QStringList &roots);
    QStringList roots() const { return m_roots; }

    // How long the watcher waits for a burst to end.
    void setQuietTime(int milliseconds) { m_quiet.setInterval(milliseconds); }

signals:
    void changed();

private:
    void rewatch();
    QFileSystemWatcher m_watcher;
    QStringList m_roots;
    QTimer m_quiet;
};

} // namespace content
