#pragma once
// The library's index: every package under the folders it is given, with
// what readPackageFacts found, kept in a small SQLite database so that only
// packages that are new or changed (by path, size and modification time) are
// read again.  Several programs may use one database at once; each keeps its
// own connection, and a scan writes its findings in one transaction.
//
// One object per thread: a connection belongs to the thread that opened it.
#include "content/library/packagefacts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace content {

// The kind folders of the client data folder and of Quillbox's own library
// folder, each once, and the folders the user added to the index.
QStringList libraryRoots(const QString &clientDataFolder, const QStringList &addedFolders);

class PackageIndex
{
public:
    // "$XDG_CACHE_HOME/quillbox/library.sqlite" (~/.cache when unset).
    static QString defaultDatabasePath();

    explicit PackageIndex(const QString &databasePath = defaultDatabasePath());
    ~PackageIndex();
    PackageIndex(const PackageIndex &) = delete;
    PackageIndex &operator=(const PackageIndex &) = delete;

    // False when the database could not be opened or made; errorString() says why.
    bool isOpen() const;
    QString errorString() const { return m_error; }

    // The folders the user added, in the order added.
    QStringList addedFolders() const;
    bool addFolder(const QString &folder);
    bool removeFolder(const QString &folder);

    struct ScanSummary
    {
        int found = 0;   // packages under the folders
        int read = 0;    // of those, read because new or changed
        int removed = 0; // entries whose package is gone
        int damaged = 0; // packages found damaged (read now or before)
        bool cancelled = false;
        QString error;   // the database failed; what was read is not kept
    };
    // Told after each package read, with how many are read and how many are
    // to be read; answers false to stop the scan (what was read is kept).
    using Progress = std::function<bool(int done, int toRead)>;
    // Brings the index up to date for `roots`: reads what is new or changed,
    // on `threads` threads, and forgets what is gone from under them (a root
    // that no longer exists included).  Entries under other folders stay.
    ScanSummary scan(const QStringList &roots, const Progress &progress = {}, int threads = 0);

    // The indexed packages under `roots` (all when empty), by path.
    QList<PackageFacts> packages(const QStringList &roots = {}) const;

private:
    bool prepare();
    QString m_connection;
    QString m_error;
};

} // namespace content
