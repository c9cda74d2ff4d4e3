#include "content/library/packageindex.h"

#include "content/clientdatafolder.h"
#include "content/kinds.h"
#include "content/parallel.h"
#include "content/selectpackage.h"
#include "platform/cabinet/cabinetlibrary.h"
#include "platform/files/filenames.h"
#include "platform/files/foldertree.h"
#include "platform/system.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <optional>
#include <mutex>
#include <vector>

namespace content {

namespace {

// Raised whenever the tables change shape; an index of another shape is
// only a cache and is made anew.
constexpr int schemaVersion = 2;

QAtomicInteger<quint64> g_connections = 0;

QString cleanFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Paths are kept as the bytes the system names the file by, so that a name
// that is no UTF-8 still opens its package (SQLite's text would turn such
// bytes into U+FFFD).
QByteArray stored(const QString &path)
{
    return platform::encodeFileName(path);
}

// Every path under `root` sorts between root + "/" and root + "0", as "0"
// follows "/": one range of the primary key.
QByteArray rangeStart(const QString &root)
{
    return stored(root) + '/';
}

QByteArray rangeEnd(const QString &root)
{
    return stored(root) + '0';
}

struct Found
{
    qint64 size = 0;
    qint64 modified = 0;
};

PackageFacts factsFrom(const QSqlQuery &query)
{
    PackageFacts facts;
    facts.path = platform::decodeFileName(query.value(0).toByteArray());
    facts.kind = query.value(1).toInt();
    facts.collection = query.value(2).toString();
    facts.title = query.value(3).toString();
    facts.id = query.value(4).toString();
    facts.size = query.value(5).toLongLong();
    facts.modified = query.value(6).toLongLong();
    facts.damaged = query.value(7).toBool();
    facts.problem = query.value(8).toString();
    return facts;
}

const char selectColumns[] = "SELECT path, kind, collection, title, id, size, modified, damaged, problem FROM packages";

} // namespace

QStringList libraryRoots(const QString &clientDataFolder, const QStringList &addedFolders)
{
    QStringList roots;
    const auto add = [&roots](const QString &folder) {
        const QString clean = cleanFolder(folder);
        if (!roots.contains(clean))
            roots << clean;
    };
    for (const QString &base : {clientDataFolder, libraryFolder()}) {
        if (base.isEmpty())
            continue;
        for (int kind = 0; kind < kindCount; ++kind)
            add(packageFolder(kind, base));
    }
    for (const QString &folder : addedFolders)
        add(folder);
    return roots;
}

QString PackageIndex::defaultDatabasePath()
{
    return platform::cacheHome() + QStringLiteral("/quillbox/library.sqlite");
}

PackageIndex::PackageIndex(const QString &databasePath)
    : m_connection(QStringLiteral("quillbox-index-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    QFile::setPermissions(QFileInfo(databasePath).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(databasePath);
    // Another program scanning at the same moment holds the lock for the
    // length of one transaction.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    if (prepare())
        return;
    // The file is no database of ours (damaged, or written by something
    // else): it is only a cache, so it is set aside and made anew.
    db.close();
    const QString aside = databasePath + QStringLiteral(".unreadable");
    QFile::remove(aside);
    QFile::rename(databasePath, aside);
    QFile::remove(databasePath + QStringLiteral("-wal"));
    QFile::remove(databasePath + QStringLiteral("-shm"));
    if (!db.open() || !prepare()) {
        if (m_error.isEmpty())
            m_error = db.lastError().text();
        db.close();
        return;
    }
    m_error.clear();
}

PackageIndex::~PackageIndex()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool PackageIndex::prepare()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    const auto run = [&](const QString &statement) {
        if (query.exec(statement))
            return true;
        m_error = query.lastError().text();
        return false;
    };
    // The index is a cache that any scan can make again: a commit need not
    // wait for the disk beyond what keeps the file whole.
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) || !run(QStringLiteral("PRAGMA synchronous=NORMAL"))
        || !run(QStringLiteral("PRAGMA user_version")))
        return false;
    const int version = query.next() ? query.value(0).toInt() : 0;
    if (version == schemaVersion)
        return true;
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    const bool made = run(QStringLiteral("DROP TABLE IF EXISTS packages"))
                      && run(QStringLiteral("CREATE TABLE packages (path BLOB PRIMARY KEY, kind INTEGER, "
                                            "collection TEXT, title TEXT, id TEXT, size INTEGER, modified INTEGER, "
                                            "damaged INTEGER, problem TEXT)"))
                      && run(QStringLiteral("CREATE TABLE IF NOT EXISTS folders (path TEXT PRIMARY KEY, "
                                            "added INTEGER)"))
                      && run(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    if (!made) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool PackageIndex::isOpen() const
{
    return m_error.isEmpty() && QSqlDatabase::database(m_connection, false).isOpen();
}

QStringList PackageIndex::addedFolders() const
{
    QStringList folders;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(QStringLiteral("SELECT path FROM folders ORDER BY added, path"))) {
        while (query.next())
            folders << query.value(0).toString();
    }
    return folders;
}

bool PackageIndex::addFolder(const QString &folder)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO folders (path, added) VALUES (?, ?)"));
    query.addBindValue(cleanFolder(folder));
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

bool PackageIndex::removeFolder(const QString &folder)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM folders WHERE path = ?"));
    query.addBindValue(cleanFolder(folder));
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

PackageIndex::ScanSummary PackageIndex::scan(const QStringList &roots, const Progress &progress, int threads)
{
    ScanSummary summary;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!isOpen()) {
        summary.error = m_error;
        return summary;
    }
    QStringList cleanRoots;
    for (const QString &root : roots) {
        const QString clean = cleanFolder(root);
        if (!cleanRoots.contains(clean))
            cleanRoots << clean;
    }

    // What lies under the roots now.  Links to folders are not followed: a
    // link to a parent would never end, and a link's target is indexed
    // under its own name when it is one of the roots.  Names that are no
    // UTF-8 keep their bytes, so that the entry still names the package.
    QHash<QString, Found> found;
    for (const QString &root : cleanRoots) {
        std::vector<platform::TreeFile> files;
        platform::walkFiles(root, isPackageFileName, files);
        for (const platform::TreeFile &file : files)
            found.insert(file.path, {file.stamp.size, file.stamp.modifiedMs});
    }
    summary.found = int(found.size());

    // What the index holds of them: only what tells whether each is still
    // the package it was.
    struct Known
    {
        Found stamp;
        bool damaged = false;
        bool readAgain = false; // its reading failed for a reason of the moment (no private folder)
    };
    QHash<QString, Known> known;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT path, size, modified, damaged, problem != '' FROM packages "
                                     "WHERE path > ? AND path < ?"));
        for (const QString &root : cleanRoots) {
            query.addBindValue(rangeStart(root));
            query.addBindValue(rangeEnd(root));
            if (!query.exec()) {
                summary.error = query.lastError().text();
                return summary;
            }
            while (query.next()) {
                const bool damaged = query.value(3).toBool();
                known.insert(platform::decodeFileName(query.value(0).toByteArray()),
                             {{query.value(1).toLongLong(), query.value(2).toLongLong()}, damaged,
                              !damaged && query.value(4).toBool()});
            }
        }
    }

    QStringList toRead;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto entry = known.constFind(it.key());
        if (entry == known.cend() || entry->stamp.size != it->size || entry->stamp.modified != it->modified
            || entry->readAgain)
            toRead << it.key();
        else if (entry->damaged)
            ++summary.damaged;
    }
    toRead.sort();

    // Reading is most of the work, and each package is read apart.  The
    // component loads the cabinet module for each package and lets it go
    // after; held here for the whole scan, each load is a count, not a
    // mapping and relocation of the module and its libraries.
    std::optional<platform::CabinetLibrary> heldModule;
    if (!toRead.isEmpty())
        heldModule.emplace(platform::CabinetLibrary::defaultPath());
    std::vector<PackageFacts> read(static_cast<size_t>(toRead.size()));
    std::vector<char> done(read.size(), 0);
    std::mutex progressMutex;
    int finished = 0;
    bool stopped = false;
    if (threads <= 0)
        threads = std::max(1, QThread::idealThreadCount());
    forEachOnThreads(int(toRead.size()), threads, [&](int i) {
        read[size_t(i)] = readPackageFacts(toRead.at(i));
        done[size_t(i)] = 1;
        const std::lock_guard lock(progressMutex);
        ++finished;
        if (progress && !progress(finished, int(toRead.size())))
            stopped = true;
        return !stopped;
    });
    summary.cancelled = stopped;

    // Nothing read and nothing gone: the database stays as it is.
    const bool anythingGone = std::any_of(known.keyBegin(), known.keyEnd(),
                                          [&found](const QString &path) { return !found.contains(path); });
    if (toRead.isEmpty() && !anythingGone)
        return summary;
    if (!db.transaction()) {
        summary.error = db.lastError().text();
        return summary;
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO packages (path, kind, collection, title, id, size, "
                                  "modified, damaged, problem) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    bool written = true;
    for (size_t i = 0; i < read.size() && written; ++i) {
        if (!done[i])
            continue;
        const PackageFacts &facts = read[i];
        ++summary.read;
        if (facts.damaged)
            ++summary.damaged;
        for (const QVariant &value :
             {QVariant(stored(facts.path)), QVariant(facts.kind), QVariant(facts.collection), QVariant(facts.title),
              QVariant(facts.id), QVariant(facts.size), QVariant(facts.modified), QVariant(int(facts.damaged)),
              QVariant(facts.problem)})
            insert.addBindValue(value);
        written = insert.exec();
    }
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM packages WHERE path = ?"));
    for (auto it = known.cbegin(); it != known.cend() && written; ++it) {
        if (found.contains(it.key()))
            continue;
        remove.addBindValue(stored(it.key()));
        written = remove.exec();
        ++summary.removed;
    }
    if (!written) {
        summary.error = (insert.lastError().isValid() ? insert.lastError() : remove.lastError()).text();
        db.rollback();
        return summary;
    }
    if (!db.commit()) {
        summary.error = db.lastError().text();
        db.rollback();
    }
    return summary;
}

QList<PackageFacts> PackageIndex::packages(const QStringList &roots) const
{
    QList<PackageFacts> packages;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (roots.isEmpty()) {
        if (!query.exec(QString::fromLatin1(selectColumns) + QStringLiteral(" ORDER BY path")))
            return packages;
        while (query.next())
            packages << factsFrom(query);
        return packages;
    }
    QSet<QString> seen;
    query.prepare(QString::fromLatin1(selectColumns) + QStringLiteral(" WHERE path > ? AND path < ? ORDER BY path"));
    for (const QString &root : roots) {
        const QString clean = cleanFolder(root);
        query.addBindValue(rangeStart(clean));
        query.addBindValue(rangeEnd(clean));
        if (!query.exec())
            continue;
        while (query.next()) {
            PackageFacts facts = factsFrom(query);
            if (!seen.contains(facts.path)) {
                seen.insert(facts.path);
                packages << std::move(facts);
            }
        }
    }
    std::sort(packages.begin(), packages.end(),
              [](const PackageFacts &a, const PackageFacts &b) { return a.path < b.path; });
    return packages;
}

} // namespace content
