#include "pageclient.h"

#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace thumbnail {
namespace {

// How often a service that was just started is looked for, and how long a
// connection to a running one may take.
constexpr int lookAgainMs = 10;
constexpr int connectMs = 500;

bool connect(QLocalSocket &socket, const QString &name)
{
    socket.connectToServer(name);
    return socket.waitForConnected(connectMs);
}

bool startService(const QString &program, bool noSandbox, qint64 &pid, QString &error)
{
    QProcess service;
    service.setProgram(program);
    service.setArguments(noSandbox ? QStringList{QStringLiteral("--no-sandbox")} : QStringList{});
    // Nothing of the service's may hold on to the file manager's pipes.
    service.setStandardInputFile(QProcess::nullDevice());
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    if (!service.startDetached(&pid)) {
        error = QStringLiteral("cannot start %1: %2").arg(program, service.errorString());
        return false;
    }
    return true;
}

} // namespace

std::optional<PageReply> askPageService(const PageRequest &request, bool noSandbox, const QString &serviceProgram,
                                        QDeadlineTimer deadline, QString &error, bool &timedOut)
{
    timedOut = false;
    const QString name = pageServiceSocket(noSandbox);
    QLocalSocket socket;
    if (!connect(socket, name)) {
        qint64 pid = 0;
        if (!startService(serviceProgram, noSandbox, pid, error))
            return std::nullopt;
        // The engine takes a moment to start.  A service that ended at once
        // may have found another starting at the same time, which is looked
        // for a little longer, but no more.
        QDeadlineTimer afterEnd(QDeadlineTimer::Forever);
        while (!connect(socket, name)) {
            if (deadline.hasExpired() || afterEnd.hasExpired()) {
                error = QStringLiteral("the page service did not start");
                timedOut = deadline.hasExpired();
                return std::nullopt;
            }
            if (afterEnd.isForever() && ::kill(pid_t(pid), 0) != 0)
                afterEnd.setRemainingTime(2000);
            QThread::msleep(lookAgainMs);
        }
    }
    socket.write(encode(request));
    QByteArray received;
    while (true) {
        const int wait = deadline.isForever() ? -1 : int(std::max<qint64>(1, deadline.remainingTime()));
        if (!socket.waitForReadyRead(wait)) {
            timedOut = socket.state() == QLocalSocket::ConnectedState;
            error = timedOut ? QStringLiteral("the page service did not answer in time")
                             : QStringLiteral("the page service ended without an answer");
            return std::nullopt;
        }
        received += socket.readAll();
        bool broken = false;
        if (std::optional<PageReply> reply = takeReply(received, broken))
            return reply;
        if (broken) {
            error = QStringLiteral("the page service gave an answer that is none");
            return std::nullopt;
        }
    }
}

} // namespace thumbnail
