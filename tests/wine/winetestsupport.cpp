/*
 * Keeps one temporary Wine prefix for the whole test process and runs Wine programs and the Wine
 * server against it. The prefix lives in two globals that the first call of sharedPrefix fills;
 * runWine, startServer, stopServer and the test fixture go through that call, so a test need not
 * prepare anything. The server helpers read the global directly and need it filled beforehand.
 * removeSharedPrefix ends the server first and then drops both globals. The globals have no lock,
 * so calls belong on one thread.
 */
#include "winetestsupport.h"

#include "platform/files/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace winetest {
namespace {

std::unique_ptr<QTemporaryDir> g_folder;
std::unique_ptr<platform::WinePrefix> g_prefix;

QString wineServer()
{
    const QString beside = QFileInfo(platform::wineLoader()).absolutePath() + QStringLiteral("/wineserver");
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("wineserver");
}

// Needs g_prefix to be set. Gives -1 when the server program does not start or runs longer than a
// minute, else its exit code.
int runServer(const QStringList &arguments)
{
    QProcess server;
    server.setProcessEnvironment(g_prefix->environment());
    server.start(wineServer(), arguments);
    if (!server.waitForFinished(60000))
        return -1;
    return server.exitCode();
}

bool waitFor(bool running)
{
    // 300 looks with 100 ms between them: about 30 seconds before giving up.
    for (int i = 0; i < 300; ++i) {
        if (g_prefix->serverRunning() == running)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

QString wineMissing()
{
    if (platform::wineLoader().isEmpty())
        return QStringLiteral("Wine is not installed (Debian: wine64)");
    return {};
}

QString windowsToolsFolder(QString *why)
{
    const QString folder = QStringLiteral(QUILLBOX_WINE_TOOLS_DIR);
    // One program stands for the whole set; `why` is written only when it is absent, and must then
    // not be null.
    if (!QFileInfo::exists(folder + QStringLiteral("/cabtool.exe"))) {
        *why = QStringLiteral("the Windows test programs were not built (no x86_64-w64-mingw32-gcc)");
        return {};
    }
    return folder;
}

const platform::WinePrefix &sharedPrefix()
{
    if (g_prefix)
        return *g_prefix;
    g_folder = std::make_unique<QTemporaryDir>();
    // Set before the boot, since runServer below reads it. A boot that fails is therefore not
    // tried again by later calls, and PrefixTest::SetUp is where it shows.
    g_prefix = std::make_unique<platform::WinePrefix>(g_folder->filePath(QStringLiteral("prefix")));
    QProcess boot;
    QProcessEnvironment environment = g_prefix->environment();
    // No Mono or Gecko installer asks anything.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    environment.remove(QStringLiteral("DISPLAY"));
    boot.setProcessEnvironment(environment);
    boot.start(platform::wineLoader(), {QStringLiteral("wineboot"), QStringLiteral("--init")});
    boot.waitForFinished(300000);
    // The registry files appear when the server has written them at its end.
    runServer({QStringLiteral("-w")});
    return *g_prefix;
}

WineRun runWine(const QStringList &arguments, int timeoutMs)
{
    QProcess wine;
    // The first call may boot the prefix here, and that time does not count towards timeoutMs.
    QProcessEnvironment environment = sharedPrefix().environment();
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    wine.setProcessEnvironment(environment);
    // A program that reads its input gets end of file at once instead of waiting for a terminal.
    wine.setStandardInputFile(QProcess::nullDevice());
    wine.start(platform::wineLoader(), arguments);
    WineRun run;
    if (!wine.waitForFinished(timeoutMs)) {
        wine.kill();
        wine.waitForFinished();
        return run;
    }
    // A crash gives -1 like a timeout, but keeps the output written so far; a timeout returns
    // none.
    run.exitCode = wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
    run.output = wine.readAllStandardOutput();
    return run;
}

void startServer()
{
    sharedPrefix();
    // A server that is about to end after its last program would refuse a
    // second one and then go.
    runServer({QStringLiteral("-w")});
    // -p: the server stays until it is told to end.
    runServer({QStringLiteral("-p")});
    waitFor(true);
}

void stopServer()
{
    sharedPrefix();
    runServer({QStringLiteral("-k")});
    runServer({QStringLiteral("-w")});
    waitFor(false);
}

void removeSharedPrefix()
{
    if (!g_prefix)
        return;
    runServer({QStringLiteral("-k")});
    runServer({QStringLiteral("-w")});
    // The server's folder outlives it; Debian's Wine puts it in a folder of
    // its own, which goes too once empty.
    for (const QString &folder : g_prefix->serverFolders()) {
        if (QDir(folder).removeRecursively())
            QDir().rmdir(QFileInfo(folder).absolutePath());
    }
    // Only now, as the loop above still asks the prefix for its server folders. A later
    // sharedPrefix call would boot a new one.
    g_prefix.reset();
    g_folder.reset();
}

QString queryValue(const QString &key, const QString &name)
{
    const WineRun run = runWine({QStringLiteral("reg"), QStringLiteral("query"), key, QStringLiteral("/v"), name});
    if (run.exitCode != 0)
        return {};
    // "    Name    REG_SZ    data"
    for (const QByteArray &line : run.output.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).chopped(line.endsWith('\r') ? 1 : 0);
        const QString lead = QStringLiteral("    ") + name + QStringLiteral("    ");
        // Registry value names ignore case, so the output may spell the name differently from the
        // caller.
        if (!text.startsWith(lead, Qt::CaseInsensitive))
            continue;
        // For name "Path" and the line "    Path    REG_SZ    C:\x", lead is 12 long, the gap
        // after the type is found at 18 and the data starts at 22. Later runs of spaces stay in
        // the data.
        const qsizetype dataAt = text.indexOf(QStringLiteral("    "), lead.size());
        return dataAt < 0 ? QString() : text.mid(dataAt + 4);
    }
    return {};
}

// Keeps the pointer `name`, not a copy, so the text must outlive the object. The old value is
// saved before the new one is set.
ScopedEnvironment::ScopedEnvironment(const char *name, const std::optional<QByteArray> &value)
    : m_name(name)
    , m_saved(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
{
    set(value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    set(m_saved);
}

void ScopedEnvironment::set(const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(m_name, *value);
    else
        qunsetenv(m_name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed assertion leaves only this function; the caller's test is marked failed but runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    return platform::readWholeFile(path).value_or(QByteArray("<missing>"));
}

void PrefixTest::SetUp()
{
    if (const QString missing = wineMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    m_prefix = &sharedPrefix();
    // sharedPrefix reports no failure, so the registry file, written when the server ends, is the
    // proof that the boot worked. Failing here keeps the test body from running.
    ASSERT_TRUE(QFile::exists(m_prefix->userRegistryPath())) << "wineboot made no prefix";
}

} // namespace winetest
