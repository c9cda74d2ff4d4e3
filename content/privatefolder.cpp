/*
 * Makes, locks and removes temporary working folders, and sweeps up those that killed runs left
 * behind. A lock file and an unpack record go with each folder, so signal cleanup and the
 * destructor deal with three paths. The sweep goes by the shared name prefix and a minimum age.
 */
#include "content/privatefolder.h"

#include "content/unpackrecord.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

namespace {

const QString prefix = QStringLiteral("quillbox-cli-");

// A run makes its folder and locks it a moment later; a folder younger than
// this is never taken for abandoned.
constexpr int youngestAbandonedSeconds = 60;

} // namespace

QString workingFolderTemplate()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The XDG rules ignore a relative path.
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return base + u'/' + prefix + QStringLiteral("XXXXXX");
}

PrivateWorkingFolder::PrivateWorkingFolder()
    : m_folder(workingFolderTemplate())
{
    if (m_folder.isValid()) {
        // This may yield no lock; the folder then exists, but isValid() is false and errorString()
        // names the lock.
        m_lock = platform::FolderLock::tryLock(m_folder.path());
        m_onSignal = std::make_unique<platform::CleanupOnSignal>(m_folder.path());
        m_lockOnSignal =
            std::make_unique<platform::CleanupOnSignal>(platform::FolderLock::lockFileOf(m_folder.path()));
        m_recordOnSignal = std::make_unique<platform::CleanupOnSignal>(content::unpackRecordPath(m_folder.path()));
    }
}

PrivateWorkingFolder::~PrivateWorkingFolder()
{
    if (!m_folder.isValid())
        return;
    m_onSignal.reset();
    m_lockOnSignal.reset();
    m_recordOnSignal.reset();
    m_folder.remove();
    QFile::remove(content::unpackRecordPath(m_folder.path()));
    // Without the lock, the lock file may belong to another process, so it is left alone.
    if (m_lock) {
        QFile::remove(platform::FolderLock::lockFileOf(m_folder.path()));
        m_lock.reset();
    }
}

QString PrivateWorkingFolder::errorString() const
{
    if (!m_folder.isValid())
        return m_folder.errorString();
    return QCoreApplication::translate("content", "%1 cannot be locked").arg(m_folder.path());
}

namespace {

// A killed run's record of what it unpacked outlives its folder.
void removeOrphanedRecords(const QString &parent)
{
    const QDir dir(parent);
    // Cutting the "x" off a sample record's name leaves the suffix, which thus follows whatever
    // naming unpackRecordPath uses.
    const QString suffix = QFileInfo(content::unpackRecordPath(QStringLiteral("x"))).fileName().mid(1);
    for (const QString &name : dir.entryList({prefix + u'*' + suffix}, QDir::Files | QDir::Hidden)) {
        const QString folder = dir.filePath(name.chopped(suffix.size()));
        if (!QFileInfo::exists(folder))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

void removeAbandonedWorkingFolders()
{
    const QString runtime = QFileInfo(workingFolderTemplate()).path();
    // Folders go before records: a record counts as orphaned only once its folder is gone.
    platform::removeAbandonedFolders(runtime, prefix, youngestAbandonedSeconds);
    removeOrphanedRecords(runtime);
    // Without a usable runtime folder the template already lies in the temporary folder, and one
    // sweep is enough.
    if (QDir(runtime) != QDir(QDir::tempPath())) {
        platform::removeAbandonedFolders(QDir::tempPath(), prefix, youngestAbandonedSeconds);
        removeOrphanedRecords(QDir::tempPath());
    }
}

} // namespace content
