#pragma once
// One Quillbox per working folder.  Two copies on one working folder would
// unpack over each other's package, and one's Exit would empty the folder
// under the other.  The first copy holds a lock file and listens on a local
// socket beside it; a later start hands its package path (or only the wish
// to be seen) to the first and ends.  The lock names its holder's process,
// so after a crash the next start finds it stale and takes it over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        First,      // this copy holds the lock and listens
        HandedOver, // another copy runs and has been given the request
        Failed,     // another copy holds the lock but could not be reached
    };

    // `runtimeFolder` holds the lock and the socket (the user's runtime
    // folder); `key` tells the working folders apart (the settings folder).
    SingleInstance(const QString &runtimeFolder, const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands `packagePath` (empty: just raise the window)
    // to the copy that holds it.  `error` says why when Failed.
    Role claim(const QString &packagePath, QString *error = nullptr);

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

    // The user's runtime folder (XDG_RUNTIME_DIR, or Qt's private stand-in).
    static QString defaultRuntimeFolder();

signals:
    // A later start asked this one to come forward and, when `packagePath`
    // is not empty, to select that package.
    void requested(const QString &packagePath);

private:
    bool listen(QString *error);
    bool handOver(const QString &packagePath, QString *error);
    void serve(class QLocalSocket *socket);

    QString m_lockPath;
    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer m_server;
};

// main()'s use: claims the working folder of this user's settings for this
// start.  Returns -1 when this copy goes on; else the exit code of a start
// that handed `packagePath` over (0) or could not (1, with a message on
// stderr).
int claimWorkingFolder(SingleInstance &instance, const QString &packagePath);
