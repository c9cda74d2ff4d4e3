#include "platform/desktop/shellopen.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace platform {

namespace {

// xdg-mime answers at once; a desktop that hangs it must not hold up the
// hand-over for long.
constexpr int queryLimitMs = 3000;

// The queries, asked as xdg-open asks: the file's type, then that type's
// handler.
QStringList typeQuery(const QString &path)
{
    return {QStringLiteral("query"), QStringLiteral("filetype"), path};
}

QStringList handlerQuery(const QString &type)
{
    return {QStringLiteral("query"), QStringLiteral("default"), type};
}

QString answerOf(QProcess &query)
{
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

HandOverAnswer launch(const QString &target, const QString &handler)
{
    const bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {target});
    return {target, started ? HandOverAnswer::Outcome::Opened : HandOverAnswer::Outcome::Failed, handler};
}

// One query in the background: `then` gets its answer, empty when xdg-mime
// failed, could not start or took too long.
void askInTheBackground(const QStringList &arguments, std::function<void(const QString &)> then)
{
    auto *query = new QProcess;
    auto done = std::make_shared<bool>(false);
    const auto finish = [query, done, then](const QString &answer) {
        if (*done)
            return;
        *done = true;
        query->deleteLater();
        then(answer);
    };
    QObject::connect(query, &QProcess::finished, query, [query, finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0 ? answerOf(*query) : QString());
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QString());
    });
    QTimer::singleShot(queryLimitMs, query, [query] { query->kill(); });
    query->setStandardInputFile(QProcess::nullDevice());
    query->start(QStringLiteral("xdg-mime"), arguments);
}

} // namespace

bool XdgShellOpener::open(const QString &path, quintptr ownerWindow)
{
    Q_UNUSED(ownerWindow);
    if (path.isEmpty())
        return false;
    // An absolute path can never be taken for one of xdg-open's options.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (m_asking == Asking::Waiting) {
        if (handsBackToUs(target)) {
            tell({target, HandOverAnswer::Outcome::KeptHere, QString::fromLatin1(quillboxDesktopId)});
            return true;
        }
        const HandOverAnswer answer = launch(target, QString());
        tell(answer);
        return answer.outcome == HandOverAnswer::Outcome::Opened;
    }
    // The listener as it is now: the answer may come after this opener is
    // gone, and goes to whoever asked.
    const AnswerListener told = listener();
    const auto report = [told](const HandOverAnswer &answer) {
        if (told)
            told(answer);
    };
    askInTheBackground(typeQuery(target), [target, report](const QString &type) {
        if (type.isEmpty()) {
            report(launch(target, QString()));
            return;
        }
        askInTheBackground(handlerQuery(type), [target, report](const QString &handler) {
            if (handler == QLatin1String(quillboxDesktopId))
                report({target, HandOverAnswer::Outcome::KeptHere, handler});
            else
                report(launch(target, handler));
        });
    });
    return true;
}

bool XdgShellOpener::handsBackToUs(const QString &path)
{
    const auto ask = [](const QStringList &arguments) {
        QProcess query;
        query.setStandardInputFile(QProcess::nullDevice());
        query.start(QStringLiteral("xdg-mime"), arguments);
        if (!query.waitForFinished(queryLimitMs)) {
            query.kill();
            query.waitForFinished();
            return QString();
        }
        return answerOf(query);
    };
    const QString type = ask(typeQuery(path));
    if (type.isEmpty())
        return false;
    return ask(handlerQuery(type)) == QLatin1String(quillboxDesktopId);
}

std::shared_ptr<ShellOpener> defaultShellOpener(Asking asking)
{
    return std::make_shared<XdgShellOpener>(asking);
}

} // namespace platform
