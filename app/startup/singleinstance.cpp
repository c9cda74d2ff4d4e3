#include "app/startup/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {

constexpr char openCommand[] = "OPEN ";
constexpr char raiseCommand[] = "RAISE";
constexpr char answer[] = "OK\n";
// A first copy that has the lock but does not listen yet is given this long.
constexpr int connectWindowMs = 5000;
// The first copy answers from its event loop; one busy in a long step still
// gets the request, which lies written in the socket.
constexpr int answerWaitMs = 1000;
// A request is one line; a longer stream is nobody we know.
constexpr qint64 longestRequest = 64 * 1024;

QString stem(const QString &runtimeFolder, const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(runtimeFolder).filePath(QStringLiteral("quillbox-") + QString::fromLatin1(hash));
}

} // namespace

SingleInstance::SingleInstance(const QString &runtimeFolder, const QString &key, QObject *parent)
    : QObject(parent)
    , m_lockPath(stem(runtimeFolder, key) + QStringLiteral(".lock"))
    , m_socketPath(stem(runtimeFolder, key) + QStringLiteral(".socket"))
    , m_lock(m_lockPath)
{
    // A running copy holds its lock for as long as it runs: only a holder
    // that is gone makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::defaultRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

SingleInstance::Role SingleInstance::claim(const QString &packagePath, QString *error)
{
    const QDeadlineTimer deadline(connectWindowMs);
    while (true) {
        if (m_lock.tryLock(0))
            return listen(error) ? Role::First : Role::Failed;
        if (handOver(packagePath, error))
            return Role::HandedOver;
        if (deadline.hasExpired())
            return Role::Failed;
        QThread::msleep(100);
    }
}

bool SingleInstance::listen(QString *error)
{
    // A socket file left by a copy that crashed would refuse the name.
    QLocalServer::removeServer(m_socketPath);
    if (m_server.listen(m_socketPath))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

bool SingleInstance::handOver(const QString &packagePath, QString *error)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(500)) {
        if (error)
            *error = QStringLiteral("Quillbox is already running but does not answer (%1).").arg(socket.errorString());
        return false;
    }
    const QByteArray request = packagePath.isEmpty()
                                   ? QByteArray(raiseCommand) + '\n'
                                   : QByteArray(openCommand) + packagePath.toUtf8() + '\n';
    socket.write(request);
    socket.flush();
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(answerWaitMs)) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    socket.waitForReadyRead(answerWaitMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > longestRequest)
                socket->abort();
            return;
        }
        QByteArray line = socket->readLine(longestRequest);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        line.chop(1);
        socket->write(answer);
        socket->flush();
        socket->disconnectFromServer();
        if (line == raiseCommand)
            emit requested(QString());
        else if (line.startsWith(openCommand))
            emit requested(QString::fromUtf8(line.mid(int(sizeof openCommand) - 1)));
    });
}

int claimWorkingFolder(SingleInstance &instance, const QString &packagePath)
{
    QString error;
    switch (instance.claim(packagePath, &error)) {
    case SingleInstance::Role::First:
        return -1;
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Failed:
        break;
    }
    std::fprintf(stderr, "quillbox: %s\n", qUtf8Printable(error));
    return 1;
}
