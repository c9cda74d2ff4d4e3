#pragma once
// The registry step of Convert made recoverable.  The mail client sees the
// registry values first, then the package (the order Convert keeps), so for a
// moment the values name a package that is not there yet.  Before the values
// are written, a journal records what they were and which package will make
// the new ones true; a later step that fails puts the old values back at once,
// and a journal that a kill left behind is replayed at the next start of the
// window or the command line: where its package is not in place, the old
// values go back.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
class FolderLock;
class RegistryStore;
} // namespace platform

namespace content {

// The values Convert writes under `key` (Collection and Display) as they were
// before it wrote them: a missing value as null; one of another kind than
// text is left out, as it is not ours to put back.
struct RegistrySnapshot
{
    QString key;
    QJsonObject values;
};

RegistrySnapshot snapshotConvertValues(const QString &key, platform::RegistryStore &store);
// Puts the snapshot's values back (a null one is deleted); true when the
// store took every one.  `restored` counts those it took.
bool restoreConvertValues(const RegistrySnapshot &snapshot, platform::RegistryStore &store, int *restored = nullptr);

class ConvertJournal
{
public:
    // Records the current values of `key` that Convert writes (Collection and
    // Display, present or not) for the package that will lie at
    // `targetPath`, in a journal of its own in `folder`, flushed to disk.
    // Nothing when it cannot be written: then nothing may be changed.
    static std::unique_ptr<ConvertJournal> begin(const QString &folder, const QString &targetPath,
                                                 const QString &key, platform::RegistryStore &store);
    ~ConvertJournal();
    ConvertJournal(const ConvertJournal &) = delete;
    ConvertJournal &operator=(const ConvertJournal &) = delete;

    // Puts the recorded values back and removes the journal; false when the
    // store refused a value (the journal then stays for the next start).
    bool rollBack(platform::RegistryStore &store);
    // The package is in place: the journal is no longer needed.
    void finish();

private:
    ConvertJournal(QString path, std::unique_ptr<platform::FolderLock> lock);

    QString m_path;
    std::unique_ptr<platform::FolderLock> m_lock; // held while the conversion runs
};

// The folders journals may lie in: beside the settings (`settingsFolder`),
// and the command line's own where it found no settings folder
// ($XDG_DATA_HOME/Quillbox/Journal), which the window program replays too.
QStringList convertJournalFolders(const QString &settingsFolder);

// Replays the journals in `folder` that no live conversion holds: where the
// journal's package is not in place, the recorded values are put back; the
// journal is removed either way.  Returns how many values were put back.
int replayConvertJournals(const QString &folder, platform::RegistryStore &store);

} // namespace content
