// Quillbox's programs as the desktop runs them: the thumbnailer on packages
// of every kind and on hostile ones, the program installed into a scratch
// prefix with its file types and menu entry, and a second start handing its
// package to the first.
#include "packagefixtures.h"
#include "sharedfolder.h"

#include "content/kinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QColor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace desktoptest;

struct ProgramRun
{
    int exitCode = -1;
    bool finished = false;
    QByteArray output;
};

// A private desktop session: home, caches, runtime and temporary folders all
// inside `root`, no display.
QProcessEnvironment sessionIn(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = root + u'/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert(QStringLiteral("QUILLBOX_REGISTRY"), root + QStringLiteral("/registry.reg"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return environment;
}

ProgramRun run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        int limitMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun result;
    result.finished = process.waitForFinished(limitMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

const QString thumbnailer = QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-thumbnailer");

// The page services running for a session: the processes of that program
// whose runtime folder is the session's.
QList<pid_t> pageServicesOf(const QString &session)
{
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + QFile::encodeName(session + QStringLiteral("/xdg_runtime_dir"));
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (!isNumber)
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid)), environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!command.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        if (command.readAll().split('\0').value(0).endsWith("/quillbox-thumbnail-pages")
            && environment.readAll().split('\0').contains(runtime))
            found << pid;
    }
    return found;
}

// Waits until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Ends the page services a test's thumbnails started in `session`, and
// waits until they are gone.
void endPageServices(const QString &session)
{
    for (const pid_t pid : pageServicesOf(session))
        ::kill(pid, SIGTERM);
    EXPECT_TRUE(waitFor([&] { return pageServicesOf(session).isEmpty(); }));
}

// The session's files but the lock the page service leaves in its runtime
// folder for the next one.
QStringList filesButServiceLock(const QString &session)
{
    QStringList files = filesUnder(session);
    files.removeIf([](const QString &file) {
        return file.startsWith(QStringLiteral("xdg_runtime_dir/quillbox-thumbnail-pages")) && file.endsWith(QStringLiteral(".lock"));
    });
    return files;
}

class ThumbnailerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("out")))); }
    // The page service a test started ends with the test, and with it its
    // socket.
    void TearDown() override { endPageServices(); }
    void endPageServices() { ::endPageServices(path(QStringLiteral("session"))); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    ProgramRun thumbnail(const QString &input, const QString &output, int size)
    {
        return run(thumbnailer, {input, output, QString::number(size)}, sessionIn(path(QStringLiteral("session"))));
    }
    // The picture was written with the requested size and shows something.
    void expectPicture(const QString &output, int size)
    {
        const QImage image(output);
        ASSERT_FALSE(image.isNull()) << output.toStdString();
        EXPECT_EQ(std::max(image.width(), image.height()), size);
        EXPECT_GE(distinctColours(image), 2) << "blank: " << output.toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(ThumbnailerTest, EveryKindGivesAPictureOfTheRequestedSizeAndNothingElse)
{
    const struct
    {
        const char *name;
        int kind;
    } cases[] = {
        {"Letter/summer.imf", content::kindLetter}, {"Ecard/thanks.imf", content::kindEcard},
        {"Sound/ding.imw", content::kindSound},     {"Image/wings.imi", content::kindAnimation},
        {"Skin/blue.ims", content::kindSkin},       {"renamed-letter", content::kindLetter},
    };
    QStringList expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString package = path(QStringLiteral("packages/") + QLatin1String(c.name));
        writePackage(c.kind, package);
        for (const int size : {128, 256}) {
            const QString name = QStringLiteral("out/%1-%2.png").arg(QFileInfo(package).fileName()).arg(size);
            const ProgramRun result = thumbnail(package, path(name), size);
            ASSERT_TRUE(result.finished);
            EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
            expectPicture(path(name), size);
            // A sound shows its waveform on a card wider than high, not the
            // square icon.
            if (c.kind == content::kindSound) {
                const QImage wave(path(name));
                EXPECT_LT(wave.height(), wave.width());
            }
            expected << name;
        }
    }
    // The session's home, caches and temporary folder stay empty: the
    // unpacked copies are gone and the web engine kept nothing.
    endPageServices();
    EXPECT_EQ(filesButServiceLock(path(QStringLiteral("session"))), QStringList());
    QStringList outputs;
    for (const QString &file : filesUnder(path(QStringLiteral("out"))))
        outputs << QStringLiteral("out/") + file;
    expected.sort();
    EXPECT_EQ(outputs, expected);
}

TEST_F(ThumbnailerTest, TheSharedSamplesEachGiveAPicture)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QUILLBOX_REQUIRE_SHARED(QFileInfo(samples).isDir(), "the shared samples are missing");
    QDirIterator it(samples, {QStringLiteral("*.im?")}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString package = it.next();
        SCOPED_TRACE(package.toStdString());
        const QString output = path(QStringLiteral("out/%1.png").arg(count++));
        const ProgramRun result = thumbnail(package, output, 128);
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        expectPicture(output, 128);
    }
    EXPECT_GT(count, 0);
}

TEST_F(ThumbnailerTest, HostileOrBrokenInputFailsCleanly)
{
    // Entries aimed outside the unpacked copy land nowhere.
    const QString hostile = path(QStringLiteral("packages/deep/er/hostile.imf"));
    writeHostilePackage(hostile);
    const ProgramRun escaped = thumbnail(hostile, path(QStringLiteral("out/hostile.png")), 128);
    ASSERT_TRUE(escaped.finished);
    QDirIterator it(m_dir.path(), {QStringLiteral("escaped.txt")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    endPageServices();
    EXPECT_EQ(filesButServiceLock(path(QStringLiteral("session"))), QStringList());

    // Input that is no package, a missing file, a folder and bad sizes:
    // an error, and no output at all.
    writeBytes(path(QStringLiteral("packages/garbage.imf")), QByteArray(5000, 'x'));
    writePackage(content::kindSkin, path(QStringLiteral("packages/whole.ims")));
    QFile whole(path(QStringLiteral("packages/whole.ims")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    writeBytes(path(QStringLiteral("packages/cut.ims")), whole.read(80));
    // More files than the thumbnailer unpacks for a picture.
    for (int i = 0; i < 600; ++i)
        writeBytes(path(QStringLiteral("many/f%1.gif").arg(i)), "x");
    ASSERT_EQ(run(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"),
                  {QStringLiteral("build"), path(QStringLiteral("many")), path(QStringLiteral("packages/over.imf"))},
                  sessionIn(path(QStringLiteral("session"))))
                  .exitCode,
              0);
    const struct
    {
        QString input;
        QString size;
        int exitCode;
    } cases[] = {
        {path(QStringLiteral("packages/garbage.imf")), QStringLiteral("128"), 1},
        {path(QStringLiteral("packages/cut.ims")), QStringLiteral("128"), 1},
        {path(QStringLiteral("packages/over.imf")), QStringLiteral("128"), 1},
        {path(QStringLiteral("packages/none.imf")), QStringLiteral("128"), 1},
        {path(QStringLiteral("packages")), QStringLiteral("128"), 1},
        {path(QStringLiteral("packages/whole.ims")), QStringLiteral("0"), 2},
        {path(QStringLiteral("packages/whole.ims")), QStringLiteral("big"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString() + " " + c.size.toStdString());
        const QString output = path(QStringLiteral("out/failed.png"));
        const ProgramRun result = run(thumbnailer, {c.input, output, c.size}, sessionIn(path(QStringLiteral("session"))));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    endPageServices();
    EXPECT_EQ(filesButServiceLock(path(QStringLiteral("session"))), QStringList());
}

// How much of a picture is near `colour`, as a share of its pixels.
double shareOf(const QImage &image, const QColor &colour)
{
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue()) < 60;
        }
    return double(near) / (qint64(image.width()) * image.height());
}

// Letters drawn one after another by one page service: each thumbnail is
// that letter, whole (its picture as well as its colour), never the letter
// before nor a letter half painted.
TEST_F(ThumbnailerTest, LettersOneAfterAnotherEachShowThemselvesWhole)
{
    const QStringList colours = {QStringLiteral("#00c000"), QStringLiteral("#ffe000"), QStringLiteral("#00c0c0"),
                                 QStringLiteral("#c000c0"), QStringLiteral("#808080")};
    for (const QString &colour : colours)
        writeColouredLetter(path(QStringLiteral("letters/%1.imf").arg(colour.mid(1))), colour);
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < colours.size(); ++i) {
            SCOPED_TRACE(colours[i].toStdString() + " round " + std::to_string(round));
            const QString output = path(QStringLiteral("out/%1-%2.png").arg(colours[i].mid(1)).arg(round));
            const ProgramRun result = run(thumbnailer, {QStringLiteral("--no-sandbox"),
                                                        path(QStringLiteral("letters/%1.imf").arg(colours[i].mid(1))),
                                                        output, QStringLiteral("128")},
                                          sessionIn(path(QStringLiteral("session"))));
            ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
            const QImage picture(output);
            ASSERT_FALSE(picture.isNull());
            // The page's colour below the picture, the picture's red and
            // blue at the top left, and none of the other letters' colours.
            EXPECT_GT(shareOf(picture, QColor(colours[i])), 0.3);
            EXPECT_GT(shareOf(picture, Qt::red), 0.1);
            EXPECT_GT(shareOf(picture, Qt::blue), 0.1);
            for (qsizetype j = 0; j < colours.size(); ++j) {
                if (j != i) {
                    EXPECT_LT(shareOf(picture, QColor(colours[j])), 0.01) << colours[j].toStdString();
                }
            }
        }
    }
    EXPECT_EQ(pageServicesOf(path(QStringLiteral("session"))).size(), 1);
}

// The shared samples' letters drawn in one order and then in the other: the
// same picture each time.  A letter grabbed before its pictures are painted,
// or while the letter before still shows, would differ.
TEST_F(ThumbnailerTest, SampleLettersLookTheSameInEitherOrder)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QUILLBOX_REQUIRE_SHARED(QFileInfo(samples).isDir(), "the shared samples are missing");
    QStringList letters;
    for (const char *kind : {"Letter", "Ecard"})
        for (const QString &name : QDir(samples + u'/' + QLatin1String(kind)).entryList({QStringLiteral("*.imf")}, QDir::Files))
            letters << samples + u'/' + QLatin1String(kind) + u'/' + name;
    ASSERT_GE(letters.size(), 3);
    QMap<QString, QImage> first;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype k = 0; k < letters.size(); ++k) {
            const QString letter = letters[round == 0 ? k : letters.size() - 1 - k];
            SCOPED_TRACE(letter.toStdString());
            const QString output = path(QStringLiteral("out/sample.png"));
            const ProgramRun result = run(thumbnailer, {QStringLiteral("--no-sandbox"), letter, output, QStringLiteral("128")},
                                          sessionIn(path(QStringLiteral("session"))));
            ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
            const QImage picture = QImage(output).convertToFormat(QImage::Format_ARGB32);
            if (round == 0)
                first.insert(letter, picture);
            else if (picture != first.value(letter)) {
                ADD_FAILURE() << "differs from its first picture";
                first.value(letter).save(path(QStringLiteral("out/first.png")));
                picture.save(QStringLiteral("/tmp/either-%1.png").arg(QFileInfo(letter).baseName()));
                first.value(letter).save(QStringLiteral("/tmp/either-%1-first.png").arg(QFileInfo(letter).baseName()));
            }
        }
    }
}

// Thumbnailers started at once with no service running: one service starts
// and draws for all of them; one that was killed leaves a socket that the
// next start clears; an idle one ends and takes its socket with it.
TEST_F(ThumbnailerTest, OnePageServiceStartsForManyAndEndsWhenIdle)
{
    const QString session = path(QStringLiteral("session"));
    const QProcessEnvironment environment = sessionIn(session);
    const QStringList colours = {QStringLiteral("#00c000"), QStringLiteral("#ffe000"), QStringLiteral("#00c0c0"),
                                 QStringLiteral("#c000c0")};
    std::vector<std::unique_ptr<QProcess>> thumbnailers;
    for (const QString &colour : colours) {
        writeColouredLetter(path(QStringLiteral("letters/%1.imf").arg(colour.mid(1))), colour);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(thumbnailer, {QStringLiteral("--no-sandbox"), path(QStringLiteral("letters/%1.imf").arg(colour.mid(1))),
                                     path(QStringLiteral("out/%1.png").arg(colour.mid(1))), QStringLiteral("96")});
        thumbnailers.push_back(std::move(process));
    }
    for (qsizetype i = 0; i < colours.size(); ++i) {
        ASSERT_TRUE(thumbnailers[size_t(i)]->waitForFinished(30000));
        EXPECT_EQ(thumbnailers[size_t(i)]->exitCode(), 0) << thumbnailers[size_t(i)]->readAllStandardError().toStdString();
        EXPECT_GT(shareOf(QImage(path(QStringLiteral("out/%1.png").arg(colours[i].mid(1)))), QColor(colours[i])), 0.3);
    }
    const QList<pid_t> services = pageServicesOf(session);
    ASSERT_EQ(services.size(), 1);
    const QString socket = session + QStringLiteral("/xdg_runtime_dir/quillbox-thumbnail-pages-no-sandbox");
    EXPECT_EQ(QFileInfo(socket).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    ::kill(services.first(), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return pageServicesOf(session).isEmpty(); }));
    ASSERT_TRUE(QFileInfo::exists(socket)); // left behind
    const ProgramRun again = run(thumbnailer, {QStringLiteral("--no-sandbox"), path(QStringLiteral("letters/00c000.imf")),
                                               path(QStringLiteral("out/again.png")), QStringLiteral("96")}, environment);
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_GT(shareOf(QImage(path(QStringLiteral("out/again.png"))), QColor(0, 0xc0, 0)), 0.3);
    endPageServices();

    // Started as the thumbnailer starts it, but quick to give up.
    QProcess service;
    service.setProcessEnvironment(environment);
    service.start(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-thumbnail-pages"),
                  {QStringLiteral("--no-sandbox"), QStringLiteral("--idle-ms"), QStringLiteral("300")});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(socket); }));
    const ProgramRun drawn = run(thumbnailer, {QStringLiteral("--no-sandbox"), path(QStringLiteral("letters/ffe000.imf")),
                                               path(QStringLiteral("out/idle.png")), QStringLiteral("96")}, environment);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.output.toStdString();
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// The preview panel's bottom edge: the pages' gradient ends in #eaf4ff, the
// engine's page for a missing file is white.
bool showsOwnPage(const QImage &shot)
{
    const QColor colour = shot.pixelColor(349, 370);
    return colour.red() < 245 && colour.blue() > 245;
}

class InstalledTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const ProgramRun install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUILLBOX_BUILD_DIR),
                                                          QStringLiteral("--prefix"), prefix()},
                                QProcessEnvironment::systemEnvironment(), 120000);
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }
    // A thumbnail of a letter starts the installed page service.
    void TearDown() override { endPageServices(session()); }
    QString prefix() const { return m_dir.filePath(QStringLiteral("prefix")); }
    QString session() const { return m_dir.filePath(QStringLiteral("session")); }
    // The session with the scratch prefix's data before the system's.
    QProcessEnvironment installedSession() const
    {
        QProcessEnvironment environment = sessionIn(session());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                           prefix() + QStringLiteral("/share:") + environment.value(QStringLiteral("XDG_DATA_DIRS")));
        return environment;
    }

    QTemporaryDir m_dir;
};

TEST_F(InstalledTest, FilesLandInTheUsualFoldersAndTheEntryIsValid)
{
    for (const char *file : {"bin/quillbox", "bin/quillbox-cli", "bin/quillbox-thumbnailer", QUILLBOX_INSTALL_MODULEDIR "/cabinet.so",
                             "share/quillbox/Preview.htm", "share/quillbox/PreviewSound.htm",
                             "share/quillbox/PreviewSkin.htm", "share/quillbox/Quillbox.chm", "share/quillbox/Quillbox.de.chm", "share/quillbox/Preview.de.htm", "share/quillbox/pages.css",
                             "share/applications/quillbox.desktop", "share/mime/packages/quillbox.xml",
                             "share/thumbnailers/quillbox.thumbnailer", "share/icons/hicolor/scalable/apps/quillbox.svg",
                             "share/icons/hicolor/16x16/apps/quillbox.png", "share/icons/hicolor/256x256/apps/quillbox.png",
                             "share/doc/quillbox/copyright", "share/doc/quillbox/changelog.gz",
                             "share/bash-completion/completions/quillbox-cli", "share/zsh/vendor-completions/_quillbox-cli",
                             "share/fish/vendor_completions.d/quillbox-cli.fish"})
        EXPECT_TRUE(QFileInfo::exists(prefix() + u'/' + QLatin1String(file))) << file;
    // Nothing of the program's own lies beside the installed executable.
    EXPECT_FALSE(QFileInfo::exists(prefix() + QStringLiteral("/bin/cabinet.so")));
    EXPECT_FALSE(QFileInfo::exists(prefix() + QStringLiteral("/bin/Preview.htm")));

    const ProgramRun validate = run(QStringLiteral("desktop-file-validate"),
                             {prefix() + QStringLiteral("/share/applications/quillbox.desktop")},
                             QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    EXPECT_EQ(validate.output, QByteArray());
}

TEST_F(InstalledTest, XdgMimeGivesOurTypesByNameAndByContent)
{
    const ProgramRun update = run(QStringLiteral("update-mime-database"), {prefix() + QStringLiteral("/share/mime")},
                           QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(update.exitCode, 0) << update.output.toStdString();
    const struct
    {
        const char *name;
        int kind;
        const char *type;
    } cases[] = {
        {"Letter/a.imf", content::kindLetter, "application/x-incredimail-letter"},
        {"Ecard/b.IMF", content::kindEcard, "application/x-incredimail-letter"},
        {"Sound/c.imw", content::kindSound, "application/x-incredimail-sound"},
        {"Image/d.imi", content::kindAnimation, "application/x-incredimail-animation"},
        {"Skin/e.ims", content::kindSkin, "application/x-incredimail-skin"},
        // Renamed: the cabinet's file table tells the kind.
        {"renamed/letter", content::kindLetter, "application/x-incredimail-letter"},
        {"renamed/sound.dat", content::kindSound, "application/x-incredimail-sound"},
        {"renamed/animation", content::kindAnimation, "application/x-incredimail-animation"},
        {"renamed/skin", content::kindSkin, "application/x-incredimail-skin"},
        // The extension still wins: a package named .cab is a cabinet.
        {"renamed/plain.cab", content::kindLetter, "application/vnd.ms-cab-compressed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(QStringLiteral("files/") + QLatin1String(c.name));
        writePackage(c.kind, file);
        const ProgramRun query = run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file},
                              installedSession());
        EXPECT_EQ(query.output.trimmed(), QByteArray(c.type));
    }
}

TEST_F(InstalledTest, TheInstalledProgramFindsItsModulePagesAndHelp)
{
    // The thumbnailer unpacks through the installed module.
    const QString letter = m_dir.filePath(QStringLiteral("files/Letter/summer.imf"));
    writePackage(content::kindLetter, letter);
    const ProgramRun thumb = run(prefix() + QStringLiteral("/bin/quillbox-thumbnailer"),
                          {letter, m_dir.filePath(QStringLiteral("thumb.png")), QStringLiteral("64")}, installedSession());
    EXPECT_EQ(thumb.exitCode, 0) << thumb.output.toStdString();

    // The window, given a Sound package: it is unpacked through the module,
    // and the preview shows the installed sound page, not an error page.
    const QString sound = m_dir.filePath(QStringLiteral("files/Sound/ding.imw"));
    writePackage(content::kindSound, sound);
    QProcessEnvironment environment = installedSession();
    const QString shot = m_dir.filePath(QStringLiteral("shot.png"));
    environment.insert(QStringLiteral("QUILLBOX_SCREENSHOT"), shot);
    const ProgramRun window = run(prefix() + QStringLiteral("/bin/quillbox"), {sound}, environment, 60000);
    ASSERT_EQ(window.exitCode, 0) << window.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(session() + QStringLiteral("/xdg_config_home/Quillbox/Working/ding.wav")));
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(showsOwnPage(picture));
    // The help file lies with the pages, where the program looks for both.
    EXPECT_TRUE(QFileInfo::exists(prefix() + QStringLiteral("/share/quillbox/Quillbox.chm")));

    const ProgramRun version = run(prefix() + QStringLiteral("/bin/quillbox"), {QStringLiteral("--version")}, sessionIn(session()));
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, QByteArray("Quillbox 2.05\n"));
}

// Two real starts on one working folder: the second hands its package to
// the first and ends at once.
// As root the web renderer cannot use its sandbox, so the window program
// refuses to start unless told to run without it (then it warns once), and
// the thumbnailer draws a letter from its own picture rather than its page.
TEST(RootTest, TheRendererRunsWithoutItsSandboxOnlyWhenAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only";
    QTemporaryDir dir;
    QProcessEnvironment environment = sessionIn(dir.filePath(QStringLiteral("session")));
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    const QString program = QStringLiteral(QUILLBOX_BIN_DIR "/quillbox");

    const ProgramRun refused = run(program, {}, environment);
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("does not run as root")) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("--no-sandbox")) << refused.output.toStdString();

    QProcessEnvironment screenshot = environment;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    screenshot.insert(QStringLiteral("QUILLBOX_SCREENSHOT"), shot);
    const ProgramRun asked = run(program, {QStringLiteral("--no-sandbox")}, screenshot, 60000);
    EXPECT_EQ(asked.exitCode, 0) << asked.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shot));
    EXPECT_EQ(asked.output.count("warning: running as root"), 1) << asked.output.toStdString();

    const QString letter = dir.filePath(QStringLiteral("Letter/summer.imf"));
    writePackage(content::kindLetter, letter);
    const QString fromPicture = dir.filePath(QStringLiteral("picture.png"));
    const QString fromPage = dir.filePath(QStringLiteral("page.png"));
    EXPECT_EQ(run(thumbnailer, {letter, fromPicture, QStringLiteral("128")}, environment).exitCode, 0);
    EXPECT_EQ(run(thumbnailer, {QStringLiteral("--no-sandbox"), letter, fromPage, QStringLiteral("128")}, environment)
                  .exitCode,
              0);
    const QImage picture(fromPicture), page(fromPage);
    ASSERT_FALSE(picture.isNull());
    ASSERT_FALSE(page.isNull());
    EXPECT_NE(picture, page) << "without the sandbox no page is drawn";
    endPageServices(dir.filePath(QStringLiteral("session")));
}

TEST(SecondStartTest, TheRunningWindowTakesThePackage)
{
    QTemporaryDir dir;
    const QProcessEnvironment environment = sessionIn(dir.filePath(QStringLiteral("session")));
    const QString program = QStringLiteral(QUILLBOX_BIN_DIR "/quillbox");
    const QString sound = dir.filePath(QStringLiteral("Sound/ding.imw"));
    writePackage(content::kindSound, sound);
    const QString skin = dir.filePath(QStringLiteral("Skin/blue.ims"));
    writePackage(content::kindSkin, skin);
    const QString working = dir.filePath(QStringLiteral("session/xdg_config_home/Quillbox/Working"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program, {sound});
    ASSERT_TRUE(first.waitForStarted());
    auto waitFor = [](const std::function<bool()> &done) {
        for (int i = 0; i < 300 && !done(); ++i)
            QThread::msleep(50);
        return done();
    };
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(working + QStringLiteral("/ding.wav")); }));

    const ProgramRun second = run(program, {skin}, environment, 20000);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    // The first copy selected the skin: its working folder holds it now.
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(working + QStringLiteral("/Thumbnail.gif")); }));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished();
    }
}

} // namespace

namespace {

// The Debian package as `cpack -G DEB` builds it: its dependencies declared,
// a long description that reads as a paragraph, and neither an error nor a
// warning from lintian.
TEST(DebianPackageTest, BuildsWithDependenciesAndLintianFindsNoErrors)
{
    QTemporaryDir dir;
    const ProgramRun pack = run(QStringLiteral("cpack"),
                                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), dir.path(),
                                 QStringLiteral("--config"), QStringLiteral(QUILLBOX_BUILD_DIR "/CPackConfig.cmake")},
                                QProcessEnvironment::systemEnvironment(), 240000);
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    const QStringList debs = QDir(dir.path()).entryList({QStringLiteral("*.deb")});
    ASSERT_EQ(debs.size(), 1);
    const QString deb = dir.filePath(debs.first());

    const ProgramRun fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")},
                                  QProcessEnvironment::systemEnvironment());
    for (const char *needed : {"libqt6webenginewidgets6", "libmspack0", "libsdl2-mixer-2.0-0", "xdg-utils",
                               "shared-mime-info"})
        EXPECT_TRUE(fields.output.contains(needed)) << needed << " in " << fields.output.toStdString();

    // The long description reads as a paragraph in apt show: each line one
    // space in, none two (which would show as verbatim text).
    const ProgramRun description = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Description")},
                                       QProcessEnvironment::systemEnvironment());
    const QList<QByteArray> lines = description.output.trimmed().split('\n');
    ASSERT_GT(lines.size(), 2);
    for (const QByteArray &line : lines.mid(1))
        EXPECT_TRUE(line.startsWith(' ') && !line.startsWith("  ")) << "'" << line.toStdString() << "'";

    // Clean at warnings too (no ldconfig call for a private module, among others).
    const ProgramRun lint = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb},
                                QProcessEnvironment::systemEnvironment(), 240000);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    for (const char *tag : {"E: ", "W: "})
        EXPECT_FALSE(lint.output.contains(QByteArray("\n") + tag) || lint.output.startsWith(tag)) << lint.output.toStdString();
}

} // namespace
