#include "app/startup/singleinstance.h"

#include "platform/files/filenames.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdio>

namespace {

// The path follows percent-encoded, byte for byte: a name may hold a
// newline, or bytes that are no UTF-8 (filenames.h).
constexpr char openCommand[] = "OPEN ";
constexpr char raiseCommand[] = "RAISE";
constexpr char libraryCommand[] = "LIBRARY";
constexpr char answer[] = "OK\n";
// A first copy that has the lock but does not listen yet is given this long.
constexpr int connectWindowMs = 5000;
// The first copy answers from its event loop; one busy in a long step still
// gets the request, which lies written in the socket.
constexpr int answerWaitMs = 1000;
// A request is one line; a longer stream is nobody we know.
constexpr qint64 longestRequest = 64 * 1024;

// The folder's path with every link resolved; for a folder that is not
// there (yet), its nearest existing parent's, with the rest as given.
QString canonicalFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (const QString canonical = QFileInfo(absolute).canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    const qsizetype slash = absolute.lastIndexOf(u'/');
    if (slash <= 0)
        return absolute;
    return canonicalFolder(absolute.left(slash)) + absolute.mid(slash);
}

// In the abstract namespace, which no runtime or settings folder decides;
// the user's id keeps two users' names apart, and the peer check keeps
// other users out.
QString socketNameFor(const QString &canonicalFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quillbox-%1-%2").arg(platform::userId()).arg(QString::fromLatin1(hash));
}

// Without a settings location there is no working folder either; the
// copies without one still run one at a time.
QString folderToLock(const QString &workingFolder)
{
    if (!workingFolder.isEmpty())
        return canonicalFolder(workingFolder);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return canonicalFolder(runtime) + QStringLiteral("/quillbox-without-working-folder");
}

} // namespace

SingleInstance::SingleInstance(const QString &workingFolder, QObject *parent)
    : QObject(parent)
    , m_folder(folderToLock(workingFolder))
    , m_socketName(socketNameFor(m_folder))
{
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

SingleInstance::Role SingleInstance::claim(const QString &packagePath, QString *error, bool library)
{
    const QDeadlineTimer deadline(connectWindowMs);
    while (true) {
        m_lock = platform::FolderLock::tryLock(m_folder);
        // A lock file that cannot be made (no settings folder) protects no
        // working folder either: this copy runs, and Select will say why it
        // cannot unpack.
        if (m_lock || errno != EWOULDBLOCK)
            return listen(error) ? Role::First : Role::Failed;
        if (handOver(packagePath, error, library))
            return Role::HandedOver;
        if (deadline.hasExpired())
            return Role::Failed;
        QThread::msleep(100);
    }
}

bool SingleInstance::listen(QString *error)
{
    if (m_server.listen(m_socketName))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

bool SingleInstance::handOver(const QString &packagePath, QString *error, bool library)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(500)) {
        if (error)
            *error = tr("Quillbox is already running but does not answer (%1).")
                         .arg(socket.errorString());
        return false;
    }
    // One request a start: a package to select wins over the library.
    const QByteArray request = !packagePath.isEmpty()
                                   ? QByteArray(openCommand) + platform::encodeFileName(packagePath).toPercentEncoding() + '\n'
                                   : QByteArray(library ? libraryCommand : raiseCommand) + '\n';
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
    // Anyone on the machine may connect to an abstract name; only the user
    // may hand this copy a package.
    if (!platform::peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        return;
    }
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
        if (line == raiseCommand) {
            emit requested(QString());
        } else if (line == libraryCommand) {
            emit requested(QString());
            emit libraryRequested();
        } else if (line.startsWith(openCommand)) {
            emit requested(platform::decodeFileName(QByteArray::fromPercentEncoding(line.mid(int(sizeof openCommand) - 1))));
        }
    });
}

int claimWorkingFolder(SingleInstance &instance, const QString &packagePath, bool library)
{
    QString error;
    switch (instance.claim(packagePath, &error, library)) {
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
