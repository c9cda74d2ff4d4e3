/*
 * Turns directory notices into one changed signal per burst. Each notice restarts a single-shot
 * timer; when it runs out, the watched set is brought in line with the folders now on disk, and
 * only then is changed emitted. A folder made during the burst is thus watched before listeners
 * scan.
 */
#include "content/library/librarywatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace content {

namespace {

// A machine's inotify watches are shared by every program of the user; a
// collection with more folders than this is still scanned, on request.
constexpr int mostWatchedFolders = 4000;

} // namespace

LibraryWatcher::LibraryWatcher(QObject *parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(400);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        // New sub-folders are watched too, and a root that came back.
        rewatch();
        emit changed();
    });
    // Starting a running timer begins its wait again: at 400 ms, notices at 0, 300 and 600 lead to
    // one signal at about 1000.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_quiet.start(); });
}

void LibraryWatcher::watch(const QStringList &roots)
{
    m_roots = roots;
    rewatch();
}

void LibraryWatcher::rewatch()
{
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &root : m_roots) {
        QString existing = root;
        while (!QFileInfo(existing).isDir()) {
            // The path of "/" is "/" itself, which ends the climb.
            const QString parent = QFileInfo(existing).path();
            if (parent == existing)
                break;
            existing = parent;
        }
        if (!seen.contains(existing)) {
            seen.insert(existing);
            wanted << existing;
        }
        // A folder standing in for a missing root is watched alone; its other sub-folders are no
        // part of the library.
        if (existing != root)
            continue;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext() && wanted.size() < mostWatchedFolders) {
            const QString folder = it.next();
            if (!seen.contains(folder)) {
                seen.insert(folder);
                wanted << folder;
            }
        }
    }
    // Only the differences are applied, so folders that stay wanted keep their watches without a
    // gap.
    const QStringList watchedList = m_watcher.directories();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    QStringList gone;
    for (const QString &folder : watchedList) {
        if (!seen.contains(folder))
            gone << folder;
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &folder : std::as_const(wanted)) {
        if (!watched.contains(folder))
            added << folder;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

} // namespace content
