// Convert, and the library's index, killed at random moments.  Convert:
// whatever moment the kill comes, the client's folder holds the original
// package or the whole new one, never a piece of a package under a package's
// name, and the registry store stays a registry store.  Once with the working folder on another file system than
// the client's (a tmpfs in a private mount namespace, as a desktop's runtime
// folder is), once on the same one.
#include "clitestsupport.h"

#include "cabinet/cabfiles.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

using namespace clitest;

namespace {

struct KillCase
{
    const char *name;
    bool otherFileSystem;
};

void PrintTo(const KillCase &c, std::ostream *out)
{
    *out << c.name;
}

class ConvertKilled : public ::testing::TestWithParam<KillCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = environmentFor(m_home.path());
        m_client = m_home.filePath(QStringLiteral("client"));
        for (const char *folder : {"Letter", "Ecard", "Sound", "Image", "Skin"})
            QDir().mkpath(m_client + u'/' + QLatin1String(folder));
        writeFile(m_home.filePath(QStringLiteral("registry.reg")),
                  "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                      + QFile::encodeName(m_client)
                      + "\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail\\Content\\Letter\\{BIG}]\r\n"
                        "\"Collection\"=\"Big\"\r\n\"Display\"=\"Package\"\r\n");
        // About 20 MB, most of it incompressible, so the copy into place takes
        // long enough for kills to fall inside it.
        QByteArray noise(18 << 20, Qt::Uninitialized);
        QRandomGenerator generator(424242);
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        m_files = {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("Big"), QStringLiteral("Package"), QStringLiteral("{BIG}"))},
                   {QStringLiteral("Flavor.htm"), QByteArray("<X-FCOL>Big</X-FCOL><X-FDIS>Package</X-FDIS>\r\n").repeated(20000)},
                   {QStringLiteral("back.jpg"), noise}};
        m_original = m_home.filePath(QStringLiteral("original.imf"));
        makePackage(m_original, m_files);
        m_originalBytes = readFile(m_original);
    }

    // quillbox-cli convert of `package`, its private working folder on a
    // tmpfs of its own when asked; started, not waited for.
    void start(QProcess &process, const QString &package, const QString &title)
    {
        QStringList arguments{QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                              QStringLiteral("--title"), title, QStringLiteral("--no-open"), package};
        process.setProcessEnvironment(m_environment);
        if (GetParam().otherFileSystem) {
            const QString runtime = m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
            QDir().mkpath(runtime);
            process.setProgram(QStringLiteral("unshare"));
            process.setArguments(QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("mount -t tmpfs -o size=200M,mode=700 tmpfs \"$0\" && exec \"$@\""),
                                             runtime, QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli")}
                                 + arguments);
        } else {
            process.setProgram(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"));
            process.setArguments(arguments);
        }
        process.start();
    }

    // Whether the package at `path` reads back whole with the files it
    // should hold (its Content.ini and page rewritten, so only their names
    // count there).
    bool isWhole(const QString &path)
    {
        QTemporaryDir out;
        TCABFile reader;
        reader.setCABFile(path);
        reader.setTargetPath(out.path());
        if (!reader.Decompress() || reader.LastFailure() != TCABFile::Failure::None)
            return false;
        const Files got = filesBelow(out.path());
        return got.keys() == m_files.keys() && got.value(QStringLiteral("back.jpg")) == m_files.value(QStringLiteral("back.jpg"));
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_client;
    Files m_files;
    QString m_original;
    QByteArray m_originalBytes;
};

TEST_P(ConvertKilled, LeavesTheOriginalOrTheWholeNewPackage)
{
    if (GetParam().otherFileSystem && (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()))
        GTEST_SKIP() << "a private mount namespace needs root and unshare";
    const QString letters = m_client + QStringLiteral("/Letter");
    // How long one conversion takes here, so the kills spread over it.
    const QString probe = letters + QStringLiteral("/probe.imf");
    QFile::copy(m_original, probe);
    QElapsedTimer timer;
    timer.start();
    QProcess first;
    start(first, probe, QStringLiteral("Probe"));
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    const qint64 takesMs = std::max<qint64>(timer.elapsed(), 50);
    QDir(letters).removeRecursively();
    QDir().mkpath(letters);
    ASSERT_TRUE(platform::RegFileStore(m_home.filePath(QStringLiteral("registry.reg")))
                    .setString(platform::RootKey::CurrentUser, QStringLiteral("Software\\IncrediMail\\Content\\Letter\\{BIG}"),
                               QStringLiteral("Display"), QStringLiteral("Package")));

    constexpr int kills = 100;
    int originalKept = 0, newInPlace = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        const QString package = letters + QStringLiteral("/big%1.imf").arg(round);
        ASSERT_TRUE(QFile::copy(m_original, package));
        // Each round starts from the package's own title in the registry.
        ASSERT_TRUE(platform::RegFileStore(m_home.filePath(QStringLiteral("registry.reg")))
                        .setString(platform::RootKey::CurrentUser, QStringLiteral("Software\\IncrediMail\\Content\\Letter\\{BIG}"),
                                   QStringLiteral("Display"), QStringLiteral("Package")));
        QProcess process;
        start(process, package, QStringLiteral("Round %1").arg(round));
        ASSERT_TRUE(process.waitForStarted());
        // Anywhere from the start to a little past the usual end.
        const int delay = int(QRandomGenerator::global()->bounded(takesMs * 12 / 10 + 1));
        process.waitForFinished(delay);
        if (process.state() != QProcess::NotRunning) {
            // unshare and the shell exec the command line, which so has
            // the process id QProcess started.
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
        }
        const QString made = letters + QStringLiteral("/_big-round_%1.imf").arg(round);
        const bool originalThere = QFile::exists(package);
        const bool newThere = QFile::exists(made);
        if (originalThere) {
            EXPECT_EQ(readFile(package), m_originalBytes) << "the original changed";
        }
        if (newThere) {
            EXPECT_TRUE(isWhole(made)) << "a piece of a package under the new package's name";
        }
        EXPECT_TRUE(originalThere || newThere) << "neither the original nor the new package is in place";
        originalKept += originalThere;
        newInPlace += newThere;
        // No other file under a package's name.
        for (const QString &name : QDir(letters).entryList(QDir::Files))
            EXPECT_TRUE(name == QFileInfo(package).fileName() || name == QFileInfo(made).fileName())
                << name.toStdString();
        EXPECT_TRUE(readFile(m_home.filePath(QStringLiteral("registry.reg"))).startsWith("REGEDIT4"));
        // The next run replays what the kill left: the registry names the
        // package that is in place.
        QProcess next;
        next.setProcessEnvironment(m_environment);
        next.start(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"), {QStringLiteral("--version")});
        ASSERT_TRUE(next.waitForFinished(30000));
        const std::optional<platform::RegistryValue> display = platform::RegFileStore(m_home.filePath(QStringLiteral("registry.reg")))
            .value(platform::RootKey::CurrentUser, QStringLiteral("Software\\IncrediMail\\Content\\Letter\\{BIG}"), QStringLiteral("Display"));
        ASSERT_TRUE(display);
        EXPECT_EQ(display->data, newThere ? QStringLiteral("Round %1").arg(round) : QStringLiteral("Package"));
        QFile::remove(package);
        QFile::remove(made);
    }
    std::printf("%d kills: the original in place after %d, the new package after %d\n", kills, originalKept, newInPlace);
    // The kills fell before, during and after the work.
    EXPECT_GT(originalKept, 0);
    EXPECT_GT(newInPlace, 0);
}

const KillCase killCases[] = {
    {"WorkingFolderOnAnotherFileSystem", true},
    {"OneFileSystem", false},
};
INSTANTIATE_TEST_SUITE_P(Kills, ConvertKilled, ::testing::ValuesIn(killCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The library's index killed at random moments while it reads a collection:
// the packages are only read, never touched, and whatever the kill left of
// the index (a transaction cut off, a database in the middle of a write),
// the next run brings it up to date and lists every package whole.
TEST(LibraryKilled, ThePackagesStayAsTheyWereAndTheNextRunListsThemAll)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment environment = environmentFor(home.path());
    const QString letters = home.filePath(QStringLiteral("collection/Letter"));
    QDir().mkpath(letters);
    constexpr int count = 150;
    for (int i = 0; i < count; ++i) {
        QByteArray picture(40000 + i * 300, Qt::Uninitialized);
        for (qsizetype b = 0; b < picture.size(); ++b)
            picture[b] = char(QRandomGenerator::global()->bounded(256));
        makePackage(letters + QStringLiteral("/p%1.imf").arg(i, 3, 10, QChar(u'0')),
                    {{QStringLiteral("Content.ini"),
                      contentIni(QStringLiteral("Kills"), QStringLiteral("Package %1").arg(i), QString::number(i))},
                     {QStringLiteral("picture.gif"), picture}});
    }
    const Files before = filesBelow(letters);
    const QString cli = QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli");
    const QStringList arguments{QStringLiteral("library"), QStringLiteral("--json"), letters};
    const QString database = home.filePath(QStringLiteral("cache/quillbox/library.sqlite"));

    // How long a first run takes here, so the kills spread over it.
    QElapsedTimer timer;
    timer.start();
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(cli, arguments);
    ASSERT_TRUE(probe.waitForFinished(120000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const qint64 takesMs = std::max<qint64>(timer.elapsed(), 50);

    constexpr int kills = 30;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        // Most rounds on no index, some on one half written by the last kill.
        if (round % 3 != 2) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(database + QLatin1String(suffix));
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(cli, arguments);
        ASSERT_TRUE(process.waitForStarted());
        process.waitForFinished(int(QRandomGenerator::global()->bounded(takesMs * 12 / 10 + 1)));
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
        }
    }
    EXPECT_EQ(filesBelow(letters), before) << "the index only reads packages";

    QProcess last;
    last.setProcessEnvironment(environment);
    last.start(cli, arguments);
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    const QJsonArray listed = QJsonDocument::fromJson(last.readAllStandardOutput()).array();
    ASSERT_EQ(listed.size(), count);
    for (int i = 0; i < count; ++i) {
        const QJsonObject entry = listed.at(i).toObject();
        EXPECT_EQ(entry.value(QStringLiteral("title")).toString(), QStringLiteral("Package %1").arg(i));
        EXPECT_FALSE(entry.value(QStringLiteral("damaged")).toBool()) << entry.value(QStringLiteral("problem")).toString().toStdString();
    }
}

} // namespace

namespace {

// The library's index on a full disk: where the private folders cannot hold
// a package, no package is taken for damaged, and the next run with room
// reads them all; where the index itself cannot be written, the run says so
// and fails.  The packages are never touched.  Each full disk is a small
// tmpfs in a private mount namespace.
TEST(LibraryOnAFullDisk, NothingIsTakenForDamagedAndTheNextRunReadsItAll)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "a private mount namespace needs root and unshare";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment environment = environmentFor(home.path());
    const QString letters = home.filePath(QStringLiteral("collection/Letter"));
    QDir().mkpath(letters);
    constexpr int count = 20;
    for (int i = 0; i < count; ++i) {
        QByteArray picture(60000, Qt::Uninitialized);
        for (qsizetype b = 0; b < picture.size(); ++b)
            picture[b] = char(QRandomGenerator::global()->bounded(256));
        makePackage(letters + QStringLiteral("/p%1.imf").arg(i, 2, 10, QChar(u'0')),
                    {{QStringLiteral("Content.ini"),
                      contentIni(QStringLiteral("Full"), QStringLiteral("Package %1").arg(i), QString::number(i))},
                     {QStringLiteral("picture.gif"), picture}});
    }
    const Files before = filesBelow(letters);
    const QString cli = QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli");
    const auto runOnTmpfs = [&](const QString &folder, const char *size) {
        QDir().mkpath(folder);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount -t tmpfs -o size=%1,mode=700 tmpfs \"$0\" && exec \"$@\"").arg(QLatin1String(size)),
                       folder, cli, QStringLiteral("library"), QStringLiteral("--json"), letters});
        process.waitForFinished(120000);
        return std::make_pair(process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).array());
    };

    // The private folders (in the runtime folder) have room for no package.
    const auto [status, listed] = runOnTmpfs(environment.value(QStringLiteral("XDG_RUNTIME_DIR")), "16k");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(listed.size(), count);
    for (const QJsonValue &entry : listed) {
        EXPECT_FALSE(entry.toObject().value(QStringLiteral("damaged")).toBool());
        EXPECT_FALSE(entry.toObject().value(QStringLiteral("problem")).toString().isEmpty())
            << "what could not be read says why";
    }

    // The index's own folder has no room.
    const auto [fullStatus, fullListed] = runOnTmpfs(home.filePath(QStringLiteral("cache")), "8k");
    EXPECT_EQ(fullStatus, 1);

    // With room again, every package is read, whole.
    QProcess last;
    last.setProcessEnvironment(environment);
    last.start(cli, {QStringLiteral("library"), QStringLiteral("--json"), letters});
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    const QJsonArray read = QJsonDocument::fromJson(last.readAllStandardOutput()).array();
    ASSERT_EQ(read.size(), count);
    for (int i = 0; i < count; ++i) {
        const QJsonObject entry = read.at(i).toObject();
        EXPECT_EQ(entry.value(QStringLiteral("title")).toString(), QStringLiteral("Package %1").arg(i));
        EXPECT_TRUE(entry.value(QStringLiteral("problem")).isNull());
    }
    EXPECT_EQ(filesBelow(letters), before);
}

} // namespace
