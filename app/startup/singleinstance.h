#pragma once
// One Quillbox per working folder.  Two copies on one working folder would
// unpack over each other's package, and one's Convert would pack the other's
// files in place of its own.  The first copy locks the working folder itself
// (a lock file beside it, taken with flock, which the kernel drops when the
// copy ends, however it ends) and listens on a local socket whose name comes
// from the folder's canonical path; a later start, however it reaches the
// folder (a link, another runtime folder), finds both, hands its package path
// (or only the wish to be seen) to the first and ends.
#include "platform/files/folderlock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        First,      // this copy holds the lock and listens
        HandedOver, // another copy runs and has been given the request
        Failed,     // another copy holds the lock but could not be reached
    };

    // `workingFolder` as the settings name it; it should exist, so that its
    // canonical path (every link resolved) is its name.
    explicit SingleInstance(const QString &workingFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands `packagePath` (empty: just raise the window,
    // and with `library` open its library) to the copy that holds it.
    // `error` says why when Failed.
    Role claim(const QString &packagePath, QString *error = nullptr, bool library = false);

    QString lockPath() const { return platform::FolderLock::lockFileOf(m_folder); }
    QString socketName() const { return m_socketName; }

signals:
    // A later start asked this one to come forward and, when `packagePath`
    // is not empty, to select that package.
    void requested(const QString &packagePath);
    // A later start asked this one to come forward with its library.
    void libraryRequested();

private:
    bool listen(QString *error);
    bool handOver(const QString &packagePath, QString *error, bool library);
    void serve(class QLocalSocket *socket);

    QString m_folder; // canonical
    QString m_socketName;
    std::unique_ptr<platform::FolderLock> m_lock;
    QLocalServer m_server;
};

// main()'s use: claims the working folder for this start.  Returns -1 when
// this copy goes on; else the exit code of a start that handed `packagePath`
// (or, without one, the wish for the library) over (0) or could not (1, with
// a message on stderr).
int claimWorkingFolder(SingleInstance &instance, const QString &packagePath, bool library = false);
