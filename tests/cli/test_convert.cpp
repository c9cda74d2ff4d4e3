// convert through the real program: the window's names, registry writes and
// hand-over for every kind, parallel jobs that never share a number, and
// packages that fail without stopping the others.
#include "clitestsupport.h"
#include "sharedfolder.h"

#include "platform/registry/registrystore.h"

#include <QDir>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

using namespace clitest;

namespace {

// Runs the real quillbox-cli on packages made in a temporary home and checks what `convert` leaves
// behind: files, registry entries, messages and exit status. The fixture lays out a client folder
// and names it in a registry file; makeOwnPackage() then writes a source package, run() converts
// it with the fixture's environment, and registryValue() and the extract helpers read the result
// back. Tests that need two programs at once, raw bytes in a name or a terminal start their
// processes themselves, through QProcess, sh, tmux or script.
const QString contentKey = QStringLiteral("Software\\IncrediMail\\Content\\");

// The title stands twice, in the X-FDIS marker and in the body, which lets a test tell rewritten
// markers from untouched text. The three-argument arg() fills all places in one pass, so a "%1"
// inside a title would stay as it is.
QByteArray flavorPage(const QString &packageName, const QString &collection, const QString &title)
{
    return QStringLiteral("<HTML><HEAD>\r\n<!-- <X-FILE>%1</X-FILE> -->\r\n<!-- <X-FCOL>%2</X-FCOL> -->\r\n"
                          "<!-- <X-FDIS>%3</X-FDIS> -->\r\n<BODY>%3 of %2</BODY></HTML>\r\n")
        .arg(packageName, collection, title)
        .toLatin1();
}

// All paths lie below m_home, which is removed with the fixture, so tests share no packages,
// registry or trash.
class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = environmentFor(m_home.path());
        m_client = path(QStringLiteral("client"));
        // Animations go to "Image", so the folder names are not simply the names of the kinds.
        // They exist before any run, so a test can list them even where nothing was converted.
        for (const char *folder : {"Letter", "Ecard", "Sound", "Image", "Skin"})
            QDir().mkpath(m_client + u'/' + QLatin1String(folder));
        // The tests expect the new packages below m_client, and this entry is where the registry
        // names that folder. Without it a run has no client folder from this fixture.
        ASSERT_TRUE(registry().setString(platform::RootKey::CurrentUser, QStringLiteral("Software\\IncrediMail"),
                                         QStringLiteral("ApplicationPath"), m_client));
    }

    QString path(const QString &name) const { return m_home.filePath(name); }
    // Builds a new store over the same file on each call, so a value is looked up after a run
    // through an object that did not exist before it.
    platform::RegFileStore registry() const { return platform::RegFileStore(path(QStringLiteral("registry.reg"))); }
    // `key` is relative to contentKey, such as "Letter\{Z}". An absent value comes back as
    // "<missing>", which keeps it apart from one that is there and empty.
    QString registryValue(const QString &key, const QString &name) const
    {
        const std::optional<platform::RegistryValue> value =
            registry().value(platform::RootKey::CurrentUser, contentKey + key, name);
        return value ? value->data : QStringLiteral("<missing>");
    }
    // Uses m_environment as it stands at the call, so a test can change the environment first and
    // have all later runs see it.
    CliRun run(const QStringList &arguments) const { return runCli(arguments, m_environment); }

    // A package named `name` in the test's folder, with the markers and a
    // picture, described as `collection` / `title` with `id`.
    Files makeOwnPackage(const QString &name, const QString &collection, const QString &title, const QString &id)
    {
        // The picture ends in the id, so packages with different ids differ in their contents too,
        // and a mix-up of files between packages would show in a comparison.
        const Files files{
            {QStringLiteral("Content.ini"), contentIni(collection, title, id, name)},
            {QStringLiteral("Flavor.htm"), flavorPage(name, collection, title)},
            {QStringLiteral("back.jpg"), QByteArray(5000, '\x7f') + id.toLatin1()},
        };
        makePackage(path(name), files);
        return files;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_client;
};

// The window's conversion for every kind: the new package in the kind's
// folder under the new name, the registry entry under the kind's name, the
// description and page rewritten, the other files as they were, the package
// itself gone, and no working folder left behind.  Our extract and cabextract
// read the new package alike.
TEST_F(ConvertTest, EveryKindLikeTheWindow)
{
    // `folder`, `extension` and `registryName` are what the kind must lead to. The kinds are
    // spelled in mixed case on purpose of the check: "Ecard" and "SKIN" must be taken like the
    // small-letter forms.
    struct Case
    {
        QString kind, folder, extension, registryName;
    };
    const QList<Case> cases{
        {QStringLiteral("letter"), QStringLiteral("Letter"), QStringLiteral(".imf"), QStringLiteral("Letter")},
        {QStringLiteral("Ecard"), QStringLiteral("Ecard"), QStringLiteral(".imf"), QStringLiteral("Ecard")},
        {QStringLiteral("sound"), QStringLiteral("Sound"), QStringLiteral(".imw"), QStringLiteral("Sound")},
        {QStringLiteral("animation"), QStringLiteral("Image"), QStringLiteral(".imi"), QStringLiteral("Image")},
        {QStringLiteral("SKIN"), QStringLiteral("Skin"), QStringLiteral(".ims"), QStringLiteral("Skin")},
    };
    const bool withCabextract = haveTool(QStringLiteral("cabextract"));
    // The cases share one home and one registry, so the round number keeps package names, ids and
    // extraction folders apart.
    int round = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("{ID-%1}").arg(++round);
        const QString name = QStringLiteral("old%1.imf").arg(round);
        // The source is an .imf for every kind, so the .imw, .imi and .ims of the results can only
        // come from the kind asked for.
        const Files before = makeOwnPackage(name, QStringLiteral("Seasons"), QStringLiteral("Summer"), id);
        const CliRun result = run({QStringLiteral("convert"), QStringLiteral("--kind"), c.kind,
                                   QStringLiteral("--collection"), QStringLiteral("Spring Flowers"),
                                   QStringLiteral("--title"), QStringLiteral("Tulips"), QStringLiteral("--no-open"),
                                   path(name)});
        ASSERT_EQ(result.status, 0) << c.kind.toStdString() << ": " << result.err.toStdString();
        // The file name on disk is in small letters with "_" for blanks: "Spring Flowers" and
        // "Tulips" give "_spring_flowers-tulips".
        const QString target = m_client + u'/' + c.folder + QStringLiteral("/_spring_flowers-tulips") + c.extension;
        // Compares the whole output, so nothing but this one line may be printed when the output
        // is no terminal.
        EXPECT_EQ(result.out, QStringLiteral("[1/1] %1 -> %2\n").arg(path(name), target));
        ASSERT_TRUE(QFile::exists(target)) << target.toStdString();
        EXPECT_FALSE(QFile::exists(path(name)));
        // The entry is found under the id the package came with; conversion changes its names and
        // not its identity.
        EXPECT_EQ(registryValue(c.registryName + u'\\' + id, QStringLiteral("Collection")), QStringLiteral("Spring Flowers"));
        EXPECT_EQ(registryValue(c.registryName + u'\\' + id, QStringLiteral("Display")), QStringLiteral("Tulips"));

        const QString ours = path(QStringLiteral("ours%1").arg(round));
        ASSERT_EQ(run({QStringLiteral("extract"), target, ours}).status, 0);
        const Files after = filesBelow(ours);
        // Inside the package the name keeps its capitals, "_Spring_Flowers-Tulips", unlike the
        // file on disk.
        const QString fileEntry = QStringLiteral("_Spring_Flowers-Tulips") + c.extension;
        EXPECT_EQ(after.value(QStringLiteral("back.jpg")), before.value(QStringLiteral("back.jpg")));
        // The expected page is built with the new names and then gets its old body back: the three
        // markers must change while the visible text "Summer of Seasons" stays.
        EXPECT_EQ(after.value(QStringLiteral("Flavor.htm")),
                  flavorPage(fileEntry, QStringLiteral("Spring Flowers"), QStringLiteral("Tulips"))
                      .replace("<BODY>Tulips of Spring Flowers</BODY>", "<BODY>Summer of Seasons</BODY>"));
        EXPECT_EQ(after.value(QStringLiteral("Content.ini")),
                  contentIni(QStringLiteral("Spring Flowers"), QStringLiteral("Tulips"), id, fileEntry));
        // The comparison covers the complete map of names and contents, so a file that one of the
        // two extractors leaves out fails as well.
        if (withCabextract) {
            EXPECT_EQ(cabextractFiles(target, path(QStringLiteral("theirs%1").arg(round))), after);
        }
    }
    EXPECT_TRUE(QDir(path(QStringLiteral("run"))).isEmpty());
    EXPECT_TRUE(QDir(path(QStringLiteral("tmp"))).isEmpty());
}

// Parallel conversions to one name take "#1", "#2" ... each once, with the
// numbered title in each registry entry; a package that is no cabinet fails
// on its own, stays as it was, and the status says that one failed.
TEST_F(ConvertTest, ParallelJobsNeverShareANumberAndOneFailureStopsNothing)
{
    // Takes the name without a number before the batch starts, so all 24 conversions have to find
    // a numbered one.
    writeFile(m_client + QStringLiteral("/Letter/_c-t.imf"), "taken before the batch");
    QStringList arguments{QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                          QStringLiteral("--collection"), QStringLiteral("C"), QStringLiteral("--title"),
                          QStringLiteral("T"), QStringLiteral("--no-open"), QStringLiteral("--jobs"), QStringLiteral("4")};
    constexpr int packages = 24;
    for (int i = 1; i <= packages; ++i) {
        const QString name = QStringLiteral("p%1.imf").arg(i);
        makeOwnPackage(name, QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("{P-%1}").arg(i));
        arguments << path(name);
    }
    writeFile(path(QStringLiteral("broken.imf")), "not a cabinet");
    // The list holds 10 option words and 24 packages, so 34 / 2 + 5 = 22 lands after the twelfth
    // package. The broken one is thus thirteenth of 25, with work before and behind it, and no
    // option is parted from its value.
    arguments.insert(arguments.size() / 2 + 5, path(QStringLiteral("broken.imf")));

    const CliRun result = run(arguments);
    // Status 1 means that packages failed; options that are refused give 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("broken.imf"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("1 of 25 packages were not converted"))) << result.err.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("broken.imf"))), QByteArray("not a cabinet"));

    QSet<QString> expected{QStringLiteral("_c-t.imf")};
    for (int n = 1; n <= packages; ++n)
        expected.insert(QStringLiteral("_c-t#%1.imf").arg(n));
    const QStringList made = QDir(m_client + QStringLiteral("/Letter")).entryList(QDir::Files);
    // Equal sets leave no room for a gap or an extra file: the name taken beforehand and "#1" to
    // "#24", 25 files in all. The order in which the jobs got their numbers does not matter.
    EXPECT_EQ(QSet<QString>(made.begin(), made.end()), expected);
    // Two packages with the same number would put one title into the set twice, leaving fewer than
    // 24 titles.
    QSet<QString> titles;
    for (int i = 1; i <= packages; ++i) {
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("p%1.imf").arg(i))));
        titles.insert(registryValue(QStringLiteral("Letter\\{P-%1}").arg(i), QStringLiteral("Display")));
    }
    QSet<QString> numbered;
    for (int n = 1; n <= packages; ++n)
        numbered.insert(QStringLiteral("T#%1").arg(n));
    EXPECT_EQ(titles, numbered);
    // Every line of the batch is reported, numbered as it finished.
    EXPECT_EQ(result.out.count(u'\n'), packages) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("[25/25] "))) << result.out.toStdString();
}

// A package that stores files in sub-folders keeps them: the new package holds
// every file of the original, under the names they were stored with, and
// cabextract reads them back the same.
TEST_F(ConvertTest, FilesInSubFoldersAreKept)
{
    const QString package = path(QStringLiteral("deep.imf"));
    Files files = makeOwnPackage(QStringLiteral("deep.imf"), QStringLiteral("Deep"), QStringLiteral("Sea"), QStringLiteral("{S}"));
    files.insert(QStringLiteral("images/a.gif"), "GIF89a one");
    files.insert(QStringLiteral("images/more/b.gif"), "GIF89a two");
    // The same contents under two spellings: `stored` has the names with "\" as they go into the
    // cabinet, `files` the "/" paths that cabextract makes of them on disk.
    Files stored = files;
    stored.remove(QStringLiteral("images/a.gif"));
    stored.remove(QStringLiteral("images/more/b.gif"));
    stored.insert(QStringLiteral("images\\a.gif"), files.value(QStringLiteral("images/a.gif")));
    stored.insert(QStringLiteral("images\\more\\b.gif"), files.value(QStringLiteral("images/more/b.gif")));
    // Writes deep.imf a second time, over the one from makeOwnPackage(), now with the sub-folder
    // files in it.
    makePackage(package, stored);

    // Without --collection the package's own is kept, so "Deep" and the new title "Shore" give
    // "_deep-shore.imf".
    const CliRun result = run({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                               QStringLiteral("--title"), QStringLiteral("Shore"), QStringLiteral("--no-open"), package});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QString target = m_client + QStringLiteral("/Letter/_deep-shore.imf");
    ASSERT_TRUE(QFile::exists(target));
    const CliRun listed = run({QStringLiteral("list"), QStringLiteral("--json"), target});
    QStringList names;
    // The JSON is an array with an entry for each package listed; the one asked for is at index 0,
    // with its files below "files".
    for (const QJsonValue &file : QJsonDocument::fromJson(listed.out.toUtf8()).array().at(0)[QStringLiteral("files")].toArray())
        names << file[QStringLiteral("name")].toString();
    EXPECT_TRUE(names.contains(QStringLiteral("images\\a.gif"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("images\\more\\b.gif"))) << names.join(u' ').toStdString();
    if (haveTool(QStringLiteral("cabextract"))) {
        const QString theirs = path(QStringLiteral("theirs"));
        ASSERT_EQ(runTool(QStringLiteral("cabextract"), {QStringLiteral("-q"), QStringLiteral("-d"), theirs, target}), 0);
        const Files after = filesBelow(theirs);
        // Looks the files up with "/" because cabextract has turned the stored "\" into real
        // folders.
        EXPECT_EQ(after.value(QStringLiteral("images/a.gif")), files.value(QStringLiteral("images/a.gif")));
        EXPECT_EQ(after.value(QStringLiteral("images/more/b.gif")), files.value(QStringLiteral("images/more/b.gif")));
    }
}

// Two command lines at once making the same name: the claim is on disk, so
// the second numbers past the first instead of failing; a claim left by a
// killed run blocks nothing.
TEST_F(ConvertTest, TwoProcessesMakingOneNameNumberPastEachOther)
{
    // Whether two runs collide is a matter of timing, so the race is tried twelve times, each with
    // a title of its own to start from a free name.
    for (int pair = 0; pair < 12; ++pair) {
        SCOPED_TRACE(pair);
        const QString title = QStringLiteral("Same %1").arg(pair);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const char *side : {"a", "b"}) {
            const QString name = QStringLiteral("%1%2.imf").arg(QLatin1String(side)).arg(pair);
            makeOwnPackage(name, QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("{%1%2}").arg(QLatin1String(side)).arg(pair));
            // QProcess can be neither copied nor moved, so the vector holds pointers. runCli()
            // does not serve here, as it hands back a finished run.
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(m_environment);
            process->setProgram(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"));
            process->setArguments({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                                   QStringLiteral("--collection"), QStringLiteral("Twins"), QStringLiteral("--title"),
                                   title, QStringLiteral("--no-open"), path(name)});
            runs.push_back(std::move(process));
        }
        // Both are started before either is waited for; waiting inside this loop would run them
        // one after the other and test nothing of the claim.
        for (auto &process : runs)
            process->start();
        for (auto &process : runs) {
            ASSERT_TRUE(process->waitForFinished(60000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
        const QString base = m_client + QStringLiteral("/Letter/_twins-same_%1").arg(pair);
        // Either side may win the plain name. What counts is that both names exist, so neither run
        // failed or wrote over the other.
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".imf")));
        EXPECT_TRUE(QFile::exists(base + QStringLiteral("#1.imf")));
    }
    // No claim stays behind, and a dead run's claim is no claim.
    EXPECT_TRUE(QDir(m_client + QStringLiteral("/Letter")).entryList({QStringLiteral(".quillbox-claim.*")}, QDir::Files | QDir::Hidden).isEmpty());
    // A claim's name is ".quillbox-claim." and the name it holds. This one has no running process
    // behind it.
    writeFile(m_client + QStringLiteral("/Letter/.quillbox-claim._twins-left.imf"), {});
    makeOwnPackage(QStringLiteral("left.imf"), QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("{L}"));
    ASSERT_EQ(run({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--collection"),
                   QStringLiteral("Twins"), QStringLiteral("--title"), QStringLiteral("Left"), QStringLiteral("--no-open"),
                   path(QStringLiteral("left.imf"))}).status, 0);
    // The plain name must be used: "_twins-left#1.imf" would mean that the leftover claim was
    // still respected.
    EXPECT_TRUE(QFile::exists(m_client + QStringLiteral("/Letter/_twins-left.imf")));
}

// The command line moves each replaced package to the trash, as the window
// does; --delete deletes it outright.
TEST_F(ConvertTest, ReplacedPackagesGoToTheTrashUnlessDeleteIsAsked)
{
    // The trash has the usual two halves: files/ with the package itself and info/ with a
    // .trashinfo that records where it came from.
    const QString trash = path(QStringLiteral("data/Trash"));
    makeOwnPackage(QStringLiteral("kept.imf"), QStringLiteral("K"), QStringLiteral("Kept"), QStringLiteral("{K}"));
    ASSERT_EQ(run({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--title"),
                   QStringLiteral("New"), QStringLiteral("--no-open"), path(QStringLiteral("kept.imf"))}).status, 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("kept.imf"))));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/kept.imf")));
    // The recorded path is the full original one, which is what a desktop needs to restore the
    // package.
    EXPECT_TRUE(readFile(trash + QStringLiteral("/info/kept.imf.trashinfo")).contains("Path=" + QFile::encodeName(path(QStringLiteral("kept.imf")))));

    makeOwnPackage(QStringLiteral("gone.imf"), QStringLiteral("G"), QStringLiteral("Gone"), QStringLiteral("{G}"));
    ASSERT_EQ(run({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--title"),
                   QStringLiteral("Newer"), QStringLiteral("--no-open"), QStringLiteral("--delete"), path(QStringLiteral("gone.imf"))}).status, 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("gone.imf"))));
    // The trash folder exists already from the first half, so a missing gone.imf is due to
    // --delete and not to a trash never made.
    EXPECT_FALSE(QFile::exists(trash + QStringLiteral("/files/gone.imf")));
    // The command line made no settings folder for the window program, which
    // sets its working folder up only with a new one; no journal stays.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("config/Quillbox"))));
    // The list is empty as well where the folder was never created.
    EXPECT_TRUE(QDir(path(QStringLiteral("data/Quillbox/Journal"))).entryList(QDir::Files).isEmpty());
}

// A title with characters the package's code page lacks fails that package
// with the characters named and nothing changed; --nearest-form converts it
// with their nearest form.
TEST_F(ConvertTest, TextsThePackageCannotStoreNeedNearestForm)
{
    const QString package = path(QStringLiteral("zima.imf"));
    makeOwnPackage(QStringLiteral("zima.imf"), QStringLiteral("Holidays"), QStringLiteral("Winter"), QStringLiteral("{Z}"));
    // Kept to compare byte for byte after the refused run.
    const QByteArray before = readFile(package);
    // Shared by both runs, which differ in --nearest-form alone, so the different outcome is due
    // to that option.
    const QStringList convert{QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                              QStringLiteral("--title"), QStringLiteral("Nowy Rok źdźbło"), QStringLiteral("--no-open")};

    const CliRun refused = run(convert + QStringList{package});

    EXPECT_EQ(refused.status, 1);
    // "źdźbło" has the ź twice, yet the message must name it once, followed by the ł.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("windows-1252, which has no ź (U+017A), ł (U+0142)")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--nearest-form"))) << refused.err.toStdString();
    // Three places could show a half-done conversion: the package itself, the Letter folder and
    // the registry. All must be as before the run.
    EXPECT_EQ(readFile(package), before);
    EXPECT_EQ(QDir(m_client + QStringLiteral("/Letter")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(registryValue(QStringLiteral("Letter\\{Z}"), QStringLiteral("Display")), QStringLiteral("<missing>"));

    const CliRun nearest = run(convert + QStringList{QStringLiteral("--nearest-form"), package});

    ASSERT_EQ(nearest.status, 0) << nearest.err.toStdString();
    // The file name is formed from the replaced text: ź becomes z and ł becomes l, then blanks and
    // capitals change as for any title.
    EXPECT_TRUE(QFile::exists(m_client + QStringLiteral("/Letter/_holidays-nowy_rok_zdzblo.imf")));
    EXPECT_EQ(registryValue(QStringLiteral("Letter\\{Z}"), QStringLiteral("Display")), QStringLiteral("Nowy Rok zdzblo"));
}

// A package named in the Windows code page ("Noël.imf" with the "ë" as the
// byte 0xEB, as copied from Windows media) is listed, extracted into a folder
// named so too, and converted: the page's File line finds its name, and the
// trash records the name's own bytes.  The bytes go through a shell, as
// QProcess would pass the arguments as text.
TEST_F(ConvertTest, ANameThatIsNoUtf8WorksThroughout)
{
    // Content.ini names the file "x", so the real name with its byte 0xEB stands in the page's
    // marker alone. The escape ends at the "l", which is no hexadecimal digit.
    const Files files{{QStringLiteral("Content.ini"), contentIni(QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("{N}"),
                                                           QStringLiteral("x"))},
                {QStringLiteral("Flavor.htm"), "<!-- <X-FILE>No\xEBl.imf</X-FILE> -->\r\n<p>Name</p>\r\n"}};
    makePackage(path(QStringLiteral("plain.imf")), files);
    const QByteArray home = QFile::encodeName(m_home.path());
    // The package is made under a plain name and renamed with the C call, which takes the bytes as
    // they are.
    ASSERT_EQ(::rename((home + "/plain.imf").constData(), (home + "/No\xEBl.imf").constData()), 0);
    // Returns the exit code and standard error; standard output is not handed back. The program's
    // path travels in the variable Q, so the scripts need not quote it themselves.
    const auto shell = [this](const QString &script) {
        QProcess process;
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("Q"), QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_home.path());
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardError()));
    };

    // printf turns the octal \353 into the byte 0xEB (3*64 + 5*8 + 3 = 235). With exec the program
    // takes the shell's place, and its status is the one returned.
    const auto listed = shell(QStringLiteral("exec \"$Q\" list \"$(printf 'No\\353l.imf')\""));
    EXPECT_EQ(listed.first, 0) << listed.second.toStdString();
    // The folder's name ends in the byte 0xE9, octal 351. There is no exec here, since the shell
    // has to go on to the test of the extracted page.
    const auto extracted = shell(QStringLiteral("\"$Q\" extract \"$(printf 'No\\353l.imf')\" \"$(printf 'out\\351')\" "
                                                "&& test -f \"$(printf 'out\\351')/Flavor.htm\""));
    EXPECT_EQ(extracted.first, 0) << extracted.second.toStdString();
    const auto converted = shell(QStringLiteral("exec \"$Q\" convert --kind letter --title New --no-open \"$(printf 'No\\353l.imf')\""));
    ASSERT_EQ(converted.first, 0) << converted.second.toStdString();

    struct stat st {};
    // stat() is given the raw bytes; a result other than 0 shows that the original is no longer
    // under its name.
    EXPECT_NE(::stat((home + "/No\xEBl.imf").constData(), &st), 0);
    const QString target = m_client + QStringLiteral("/Letter/_old-new.imf");
    ASSERT_TRUE(QFile::exists(target));
    const CliRun unpacked = run({QStringLiteral("extract"), target, path(QStringLiteral("new"))});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err.toStdString();
    // Had the marker's 0xEB not been matched to the file's name, the old name would still stand
    // here.
    EXPECT_TRUE(readFile(path(QStringLiteral("new/Flavor.htm"))).contains("<X-FILE>_Old-New.imf</X-FILE>"));
    // Qt's own file classes cannot name these files: the shell reads and
    // removes them.
    const auto trashed = shell(QStringLiteral("test -f \"$(printf 'data/Trash/files/No\\353l.imf')\" && "
                                              "cat \"$(printf 'data/Trash/info/No\\353l.imf.trashinfo')\" >&2"));
    // The script sends the .trashinfo to standard error because that is the stream the helper
    // returns.
    EXPECT_EQ(trashed.first, 0);
    // The byte appears percent-encoded as %EB, one byte for the ë; a name turned into UTF-8 on the
    // way would give %C3%AB.
    EXPECT_TRUE(trashed.second.contains(QStringLiteral("/No%EBl.imf\n"))) << trashed.second.toStdString();
    // Must happen while m_home still exists, since its own removal goes through Qt's file classes.
    shell(QStringLiteral("rm -rf data/Trash \"$(printf 'out\\351')\""));
}

// Without --no-open each new package is handed to the desktop's "open",
// here a stand-in for xdg-open that notes what it was given.
TEST_F(ConvertTest, HandsEachNewPackageToTheDesktop)
{
    const QString log = path(QStringLiteral("opened.log"));
    const QString bin = path(QStringLiteral("bin"));
    // Appends one line for each call, so the log counts the hand-overs. arg() replaces the "%1"
    // and leaves printf's "%s" and the shell's "$1" alone.
    writeFile(bin + QStringLiteral("/xdg-open"), QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(log).toUtf8());
    // The script must be executable, or the search along PATH passes over it.
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = m_environment;
    // Put in front, the folder wins over a real xdg-open further along PATH. The change is made to
    // a copy, so m_environment stays as it was.
    environment.insert(QStringLiteral("PATH"), bin + u':' + environment.value(QStringLiteral("PATH")));

    makeOwnPackage(QStringLiteral("a.imf"), QStringLiteral("A"), QStringLiteral("One"), QStringLiteral("{A}"));
    makeOwnPackage(QStringLiteral("b.imf"), QStringLiteral("B"), QStringLiteral("Two"), QStringLiteral("{B}"));
    const CliRun result = runCli({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("ecard"),
                                  path(QStringLiteral("a.imf")), path(QStringLiteral("b.imf"))},
                                 environment);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QSet<QString> targets{m_client + QStringLiteral("/Ecard/_a-one.imf"), m_client + QStringLiteral("/Ecard/_b-two.imf")};
    // The desktop is asked and not waited for.
    QElapsedTimer waited;
    waited.start();
    QStringList opened;
    // Polls every 50 ms for up to ten seconds and stops at the second line, so a quick desktop
    // does not cost the full wait.
    while (waited.elapsed() < 10000) {
        opened = QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
        if (opened.size() >= 2)
            break;
        QThread::msleep(50);
    }
    // Compared as sets, since the two hand-overs may be noted in either order.
    EXPECT_EQ(QSet<QString>(opened.begin(), opened.end()), targets);
}

// A package that was not read whole is never converted: nothing is written,
// the package stays; its neighbours are converted all the same.
TEST_F(ConvertTest, DamagedOrMissingPackagesAreRefusedAndKept)
{
    // Without a runtime folder the private working folders go to the
    // temporary folder.
    m_environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    makeOwnPackage(QStringLiteral("good.imf"), QStringLiteral("G"), QStringLiteral("Good"), QStringLiteral("{G}"));
    // Made for its bytes only; whole.imf itself is never passed to the program.
    makeOwnPackage(QStringLiteral("whole.imf"), QStringLiteral("D"), QStringLiteral("Damaged"), QStringLiteral("{D}"));
    const QByteArray whole = readFile(path(QStringLiteral("whole.imf")));
    // Cuts 2000 bytes off the end, so the beginning is still that of a real cabinet. The package
    // must stay larger than that for anything to be left.
    const QByteArray truncated = whole.left(whole.size() - 2000);
    writeFile(path(QStringLiteral("damaged.imf")), truncated);
    // The good package comes last, so it is converted only if the batch goes on past both
    // failures.
    const CliRun result = run({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                               QStringLiteral("--title"), QStringLiteral("New"), QStringLiteral("--no-open"),
                               path(QStringLiteral("damaged.imf")), path(QStringLiteral("missing.imf")),
                               path(QStringLiteral("good.imf"))});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("missing.imf"))) << result.err.toStdString();
    // One line for each failure, naming its package once.
    for (const QString &name : {QStringLiteral("damaged.imf"), QStringLiteral("missing.imf")}) {
        const QStringList lines = result.err.split(u'\n').filter(name);
        // Stops the test when there is no line, as front() below needs one.
        ASSERT_EQ(lines.size(), 1) << result.err.toStdString();
        EXPECT_EQ(lines.front().count(name), 1) << lines.front().toStdString();
    }
    EXPECT_TRUE(result.err.contains(QStringLiteral("2 of 3 packages were not converted"))) << result.err.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("damaged.imf"))), truncated);
    EXPECT_EQ(registryValue(QStringLiteral("Letter\\{D}"), QStringLiteral("Display")), QStringLiteral("<missing>"));
    // The folder holds the good package's result and nothing else, so the damaged one left no
    // partial file: "G" and "New" give "_g-new.imf".
    EXPECT_EQ(QDir(m_client + QStringLiteral("/Letter")).entryList(QDir::Files), QStringList{QStringLiteral("_g-new.imf")});
    EXPECT_TRUE(QDir(path(QStringLiteral("run"))).isEmpty());
    EXPECT_TRUE(QDir(path(QStringLiteral("tmp"))).isEmpty());
}

// On a terminal the batch shows a bar that fits the terminal's width, at
// 30, 80 and 200 columns, and leaves nothing of itself on the screen: only
// the packages' lines stay, after the whole batch and after Ctrl-C halfway.
// The terminal is tmux's, its screen read back.
TEST_F(ConvertTest, TheProgressBarFitsTheTerminalAndLeavesNothingBehind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        GTEST_SKIP() << "tmux is not installed";
    // `packages` also serves to recognise the bar's counter on the screen, as "/4" or "/400".
    struct Row
    {
        int columns;
        int packages;
        bool interrupted;
    };
    int round = 0;
    // Four packages keep their lines within the 20 rows of the terminal even when they wrap. The
    // interrupted round has 400, so that the batch is still busy when Ctrl-C arrives.
    for (const Row row : {Row{30, 4, false}, Row{80, 4, false}, Row{200, 4, false}, Row{80, 400, true}}) {
        SCOPED_TRACE(std::to_string(row.columns) + (row.interrupted ? " interrupted" : ""));
        ++round;
        QStringList packages;
        for (int i = 1; i <= row.packages; ++i) {
            // Passed without a folder, as the script changes to the home first; the round number
            // keeps leftovers of earlier rounds out of the counts below.
            const QString name = QStringLiteral("w%1-%2.imf").arg(round).arg(i);
            makeOwnPackage(name, QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("{W-%1-%2}").arg(round).arg(i));
            packages << name;
        }
        // Given to tmux as -L, this names a server of its own, apart from the user's sessions and
        // from other test processes.
        const QString session = QStringLiteral("quillbox-progress-%1-%2").arg(QCoreApplication::applicationPid()).arg(round);
        // Touched after the program has ended, whatever its status. The `sleep 60` behind it keeps
        // the terminal open long enough to read the screen.
        const QString done = path(QStringLiteral("done-%1").arg(round));
        // Spells the variables out on the command line through env, so the program gets the
        // fixture's environment whatever tmux passes on.
        QStringList command{QStringLiteral("env")};
        for (const QString &name : m_environment.keys())
            command << name + u'=' + m_environment.value(name);
        command << QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli") << QStringLiteral("convert") << QStringLiteral("--kind")
                << QStringLiteral("letter") << QStringLiteral("--title") << QStringLiteral("T") << QStringLiteral("--no-open")
                << packages;
        // The words pass through sh, so each is put in single quotes, with a quote inside it
        // written as '\'': it's becomes 'it'\''s'. The word is copied first, as replace() changes
        // its string in place.
        QStringList quoted;
        for (const QString &word : command)
            quoted << u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
        // The shell outlives Ctrl-C (its trap runs once the program has
        // ended), so that it can say the program is done.
        const QString script =
            QStringLiteral("trap true INT; cd '%1' && %2; touch '%3'; sleep 60").arg(m_home.path(), quoted.join(u' '), done);
        // The session is started detached with a fixed size of the row's columns by 20 lines, so
        // the test itself needs no terminal.
        ASSERT_EQ(QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("-L"), session, QStringLiteral("new-session"),
                                                             QStringLiteral("-d"), QStringLiteral("-x"), QString::number(row.columns),
                                                             QStringLiteral("-y"), QStringLiteral("20"), QStringLiteral("sh"),
                                                             QStringLiteral("-c"), script}),
                  0);
        // capture-pane prints what the terminal shows now; a bar that was drawn and wiped again is
        // not in it, which is exactly the difference tested for.
        auto screenNow = [&] {
            QProcess capture;
            capture.start(QStringLiteral("tmux"), {QStringLiteral("-L"), session, QStringLiteral("capture-pane"), QStringLiteral("-p")});
            capture.waitForFinished(10000);
            return QString::fromUtf8(capture.readAllStandardOutput());
        };
        // One minute for the whole round, shared by the wait for the bar and the wait for the end.
        QDeadlineTimer deadline(60000);
        if (row.interrupted) {
            // Ctrl-C once a package is through and the bar shows.
            auto halfway = [&] {
                // " -> " shows a finished package and "/400" the bar's counter. Both are needed,
                // so that the interruption meets a batch in progress with its bar drawn.
                const QString now = screenNow();
                return now.contains(QStringLiteral(" -> ")) && now.contains(QStringLiteral("/%1").arg(row.packages));
            };
            while (!halfway() && !deadline.hasExpired())
                QThread::msleep(20);
            // The key goes through the terminal, as a user's would, and thereby reaches the shell
            // as well as the program.
            QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("-L"), session, QStringLiteral("send-keys"), QStringLiteral("C-c")});
        }
        while (!QFile::exists(done) && !deadline.hasExpired())
            QThread::msleep(50);
        const bool finished = QFile::exists(done);
        // The screen has to be read before kill-server, which takes the terminal away with its
        // contents.
        const QString screen = screenNow();
        // Ended ahead of the assertion, so a failing round leaves no tmux server running.
        QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("-L"), session, QStringLiteral("kill-server")});
        ASSERT_TRUE(finished) << screen.toStdString();

        QStringList lines = screen.split(u'\n');
        // The capture covers the whole terminal, and its unused rows come as blank lines at the
        // end.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        // Each package converted a line (long ones wrapped by the terminal),
        // and nothing of the bar.
        if (row.interrupted) {
            // Converted packages leave the home, so fewer than 400 sources mean that some were
            // done, and more than none that Ctrl-C came in time.
            EXPECT_LT(QDir(m_home.path()).entryList({QStringLiteral("w%1-*.imf").arg(round)}).size(), row.packages)
                << "nothing was converted before Ctrl-C";
            EXPECT_GT(QDir(m_home.path()).entryList({QStringLiteral("w%1-*.imf").arg(round)}).size(), 0)
                << "the batch ended before Ctrl-C";
        } else {
            EXPECT_EQ(screen.count(QStringLiteral(" -> ")), row.packages) << screen.toStdString();
        }
        for (const QString &line : lines) {
            // The terminal's lines must not be longer than its columns, and on a terminal a
            // package's line has no "[1/4]" in front, so "/4" marks a remnant of the bar.
            EXPECT_LE(line.size(), row.columns) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("[#")) || line.contains(QStringLiteral("[."))
                         || line.contains(QStringLiteral("/%1").arg(row.packages)))
                << screen.toStdString();
        }
    }
}

// The requests, in order: no kind, an unknown kind, no package, no jobs, a job count that is no
// number, and a --title without its value. Each must end with status 2 and a message.
TEST_F(ConvertTest, WrongOptionsAreRefusedBeforeAnythingChanges)
{
    makeOwnPackage(QStringLiteral("a.imf"), QStringLiteral("A"), QStringLiteral("One"), QStringLiteral("{A}"));
    const QString package = path(QStringLiteral("a.imf"));
    const QList<QStringList> requests{
        {QStringLiteral("convert"), package},
        {QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("fax"), package},
        {QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter")},
        {QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--jobs"),
         QStringLiteral("0"), package},
        {QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--jobs"),
         QStringLiteral("two"), package},
        {QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"), QStringLiteral("--title"), },
    };
    for (const QStringList &request : requests) {
        const CliRun result = run(request);
        EXPECT_EQ(result.status, 2) << request.join(u' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
    // Checked after all the requests: the package is still in place and the Letter folder empty,
    // so none of them got as far as converting.
    EXPECT_TRUE(QFile::exists(package));
    EXPECT_TRUE(QDir(m_client + QStringLiteral("/Letter")).isEmpty());
}

// On a terminal the batch shows a bar, which `script` provides here.
TEST_F(ConvertTest, ProgressBarOnATerminal)
{
    if (!haveTool(QStringLiteral("script")))
        GTEST_SKIP() << "script is not installed";
    makeOwnPackage(QStringLiteral("a.imf"), QStringLiteral("A"), QStringLiteral("One"), QStringLiteral("{A}"));
    // script hands this string to a shell, hence the single quotes around both paths.
    const QString command = QStringLiteral("'%1' convert --kind letter --no-open '%2'")
                                .arg(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"), path(QStringLiteral("a.imf")));
    const CliRun result = [&] {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        // -q drops script's own messages, -e passes the program's exit status on, and -c takes the
        // command. The record of the session goes to /dev/null.
        process.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        CliRun run;
        if (process.waitForFinished(60000)) {
            run.status = process.exitCode();
            run.out = QString::fromUtf8(process.readAllStandardOutput());
        }
        return run;
    }();
    EXPECT_EQ(result.status, 0);
    // The raw stream keeps all that was drawn, so the bar's first state "0/1" and its last "1/1"
    // can both be found although the screen ends up without them.
    EXPECT_TRUE(result.out.contains(QStringLiteral("] 0/1"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("] 1/1"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral(" -> %1/Letter/_a-one.imf").arg(m_client))) << result.out.toStdString();
}

// The samples of every kind, converted with their own collection and title:
// our extract and cabextract give the same files.
TEST_F(ConvertTest, SamplesConvertAndExtractLikeCabextract)
{
    const QJsonArray samples = samplePackages();
    QUILLBOX_REQUIRE_SHARED(!samples.isEmpty(), "no sample packages here");
    if (!haveTool(QStringLiteral("cabextract")))
        GTEST_SKIP() << "cabextract is not installed";
    int round = 0;
    for (const QJsonValue &value : samples) {
        const QJsonObject sample = value.toObject();
        // The sample is copied into the home under its own file name, and the copy is converted,
        // since a converted package is removed.
        const QString package = path(QFileInfo(sample[QStringLiteral("path")].toString()).fileName());
        copySample(sample, package);
        const CliRun result = run({QStringLiteral("convert"), QStringLiteral("--kind"),
                                   sample[QStringLiteral("kind")].toString(), QStringLiteral("--no-open"), package});
        ASSERT_EQ(result.status, 0) << package.toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(package));
        // The new name depends on the sample's own collection and title, so it is taken from the
        // output: all that follows the first " -> ", without the line's end.
        const QString target = result.out.section(QStringLiteral(" -> "), 1).trimmed();
        ASSERT_TRUE(QFile::exists(target)) << result.out.toStdString();
        const QString ours = path(QStringLiteral("ours%1").arg(++round));
        ASSERT_EQ(run({QStringLiteral("extract"), target, ours}).status, 0);
        EXPECT_EQ(filesBelow(ours), cabextractFiles(target, path(QStringLiteral("theirs%1").arg(round))))
            << target.toStdString();
        // Two empty maps would be equal too, so the comparison above counts only with files in it.
        EXPECT_FALSE(filesBelow(ours).isEmpty());
        // Convert's tilde pass ran in the private working folder.
        for (const QString &name : filesBelow(ours).keys())
            EXPECT_FALSE(name.contains(u'~')) << name.toStdString();
    }
}

} // namespace
