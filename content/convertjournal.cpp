/*
 * Keeps the old registry values of a conversion on disk until its package is in place. begin()
 * takes a lock, then writes a small JSON file with the old values, and only after that may the
 * caller write new ones. From there either finish() drops the file, or rollBack() puts the values
 * back first. A file left by a killed run is picked up by replayConvertJournals, which tells it
 * from a live one by the lock.
 */
#include "content/convertjournal.h"

#include "platform/files/atomicfile.h"
#include "platform/files/folderlock.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace content {
namespace {

// Root and names must match what Convert writes to the registry; a value written there but not
// named here would keep its new text after a roll-back.
constexpr platform::RootKey journalRoot = platform::RootKey::CurrentUser;
const char *const journaledNames[] = {"Collection", "Display"};
const QString journalSuffix = QStringLiteral(".journal");

// { "target": path, "key": key, "values": { name: old text or null } }
QByteArray journalText(const QString &targetPath, const RegistrySnapshot &snapshot)
{
    const QJsonObject journal{{QStringLiteral("target"), targetPath},
                              {QStringLiteral("key"), snapshot.key},
                              {QStringLiteral("values"), snapshot.values}};
    return QJsonDocument(journal).toJson(QJsonDocument::Compact);
}

// Puts back what the journal at `path` records; true when every value is back.
bool restore(const QString &path, platform::RegistryStore &store, int *restored = nullptr)
{
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return false;
    // Text that is not JSON gives an empty object and so an empty key, which restoreConvertValues
    // counts as done; a replay then removes the file.
    const QJsonObject journal = QJsonDocument::fromJson(*bytes).object();
    const RegistrySnapshot snapshot{journal.value(QStringLiteral("key")).toString(),
                                    journal.value(QStringLiteral("values")).toObject()};
    return restoreConvertValues(snapshot, store, restored);
}

void removeJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(platform::FolderLock::lockFileOf(path));
}

} // namespace

RegistrySnapshot snapshotConvertValues(const QString &key, platform::RegistryStore &store)
{
    RegistrySnapshot snapshot{key, {}};
    // With Collection "Spring" and no Display the snapshot holds "Spring" and null. Null is not
    // the same as an empty text: on the way back the first deletes the value, the second writes
    // it.
    for (const char *name : journaledNames) {
        const std::optional<platform::RegistryValue> value = store.value(journalRoot, key, QLatin1String(name));
        if (!value)
            snapshot.values.insert(QLatin1String(name), QJsonValue::Null);
        else if (value->kind == platform::RegistryValue::Kind::String)
            snapshot.values.insert(QLatin1String(name), value->data);
    }
    return snapshot;
}

bool restoreConvertValues(const RegistrySnapshot &snapshot, platform::RegistryStore &store, int *restored)
{
    if (snapshot.key.isEmpty())
        return true; // not one of ours, or cut short before it named anything
    bool all = true;
    for (auto it = snapshot.values.begin(); it != snapshot.values.end(); ++it) {
        const bool done = it.value().isNull() ? store.deleteValue(journalRoot, snapshot.key, it.key())
                                              : store.setString(journalRoot, snapshot.key, it.key(), it.value().toString());
        // The store has been asked before this line, so one refused value does not keep the others
        // from being tried.
        all = all && done;
        if (done && restored)
            ++*restored;
    }
    return all;
}

ConvertJournal::ConvertJournal(QString path, std::unique_ptr<platform::FolderLock> lock)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
{
}

// Defined here, where FolderLock is a complete type. Without finish() the file stays, for a later
// start to replay.
ConvertJournal::~ConvertJournal() = default;

std::unique_ptr<ConvertJournal> ConvertJournal::begin(const QString &folder, const QString &targetPath,
                                                      const QString &key, platform::RegistryStore &store)
{
    if (!QDir().mkpath(folder))
        return nullptr;
    // Sixteen random hex digits give each conversion a file of its own, so several can run at
    // once; the number 255 would give convert-00000000000000ff.journal.
    const QString path = QDir(folder).filePath(QStringLiteral("convert-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                               + journalSuffix);
    // Locked before the file exists, so a replay in another process does not find it unguarded.
    std::unique_ptr<platform::FolderLock> lock = platform::FolderLock::tryLock(path);
    if (!lock)
        return nullptr;
    const QByteArray text = journalText(targetPath, snapshotConvertValues(key, store));
    if (!platform::updateFileAtomically(path, [&](const std::optional<QByteArray> &) { return std::optional(text); })) {
        QFile::remove(platform::FolderLock::lockFileOf(path));
        return nullptr;
    }
    return std::unique_ptr<ConvertJournal>(new ConvertJournal(path, std::move(lock)));
}

bool ConvertJournal::rollBack(platform::RegistryStore &store)
{
    if (!restore(m_path, store))
        return false;
    finish();
    return true;
}

void ConvertJournal::finish()
{
    // The file goes while the lock is still held, so no replay can take it up in between.
    removeJournal(m_path);
    m_lock.reset();
}

QStringList convertJournalFolders(const QString &settingsFolder)
{
    QStringList folders;
    if (!settingsFolder.isEmpty())
        folders << settingsFolder;
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillbox/Journal");
    return folders;
}

int replayConvertJournals(const QString &folder, platform::RegistryStore &store)
{
    int restored = 0;
    const QDir dir(folder);
    // A missing folder gives an empty list and a result of 0.
    for (const QString &name : dir.entryList({QStringLiteral("*") + journalSuffix}, QDir::Files)) {
        const QString path = dir.filePath(name);
        // A live conversion holds its journal; only a dead one's is replayed.
        const std::unique_ptr<platform::FolderLock> lock = platform::FolderLock::tryLock(path);
        if (!lock)
            continue;
        const std::optional<QByteArray> bytes = platform::readWholeFile(path);
        const QString target = bytes ? QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("target")).toString()
                                     : QString();
        // Its package in place: the values it wrote are true.
        if (!target.isEmpty() && QFileInfo::exists(target)) {
            removeJournal(path);
            continue;
        }
        // The package is not in place, so the old values go back; when the store refuses one, the
        // file stays for the next start.
        if (restore(path, store, &restored))
            removeJournal(path);
    }
    return restored;
}

} // namespace content
