// list, extract and build, the help, and the command line's errors, through
// the real program.
#include "clitestsupport.h"

#include "platform/files/folderlock.h"
#include "sharedfolder.h"
#include "cablib/fdi/cabcraft.h"

#include <QDir>
#include <QDirIterator>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <memory>

using namespace clitest;

namespace {

// Each test gets a fixture object of its own, and with it a fresh home folder that is deleted when
// the test ends. Since path and run both work from that home, tests share neither packages nor
// library, index or working folders, and can run in any order.
class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is built from the folder's path, so a folder that could not be made has
        // to stop the test here.
        ASSERT_TRUE(m_home.isValid());
        m_environment = environmentFor(m_home.path());
    }

    QString path(const QString &name) const { return m_home.filePath(name); }
    CliRun run(const QStringList &arguments) const { return runCli(arguments, m_environment); }

    // A letter with a description, a page and two pictures.
    Files letterFiles() const
    {
        // The tests compare against this same map, so a change here reaches both the packages and
        // most expectations. The exceptions are texts spelled out in the tests: Seasons, Summer,
        // {ID-1} and the 3000 bytes of sky.jpg.
        return {
            {QStringLiteral("Content.ini"), contentIni(QStringLiteral("Seasons"), QStringLiteral("Summer"),
                                                       QStringLiteral("{ID-1}"), QStringLiteral("summer.imf"))},
            {QStringLiteral("Flavor.htm"), QByteArray("<HTML>\r\n<X-FILE>summer.imf</X-FILE>\r\n</HTML>\r\n")},
            {QStringLiteral("sun.gif"), QByteArray("GIF89a sun")},
            {QStringLiteral("sky.jpg"), QByteArray(3000, 'j')},
        };
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

TEST_F(CliTest, HelpForTheProgramAndEachCommand)
{
    const QStringList commands = commandNames(m_environment);
    // The order counts as well as the names. A new command has to be added here on purpose, while
    // the loops below pick it up by themselves.
    EXPECT_EQ(commands, (QStringList{"list", "extract", "build", "convert", "export", "library"}));
    QList<QStringList> requests{{QStringLiteral("--help")}, {QStringLiteral("extract"), QStringLiteral("-h")}};
    for (const QString &command : commands)
        requests.append({command, QStringLiteral("--help")});
    for (const QStringList &request : requests) {
        const CliRun result = run(request);
        EXPECT_EQ(result.status, 0) << request.join(u' ').toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("Usage: quillbox-cli"))) << result.out.toStdString();
        // Help that was asked for belongs on stdout; anything on stderr would mean that it was
        // treated as an error.
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    }
    const CliRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("quillbox-cli 2.05\n"));

    // "help COMMAND" gives the command's own help, and each help's option
    // descriptions start in one column.
    static const QRegularExpression option(QStringLiteral("^  (-[^\\s,]+(?:, -[^\\s,]+)?(?: [A-Z]+)?)( +)\\S"));
    for (const QString &name : commands) {
        SCOPED_TRACE(name.toStdString());
        const CliRun own = run({name, QStringLiteral("--help")});
        const CliRun asked = run({QStringLiteral("help"), name});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, own.out);
        // Holds the columns at which descriptions begin, that is, where the run of spaces after
        // the option ends. Exactly one member means they line up; the check also fails when no
        // line matches, so a changed help layout cannot pass by matching nothing.
        QSet<qsizetype> columns;
        for (const QString &line : own.out.split(u'\n')) {
            const QRegularExpressionMatch found = option.match(line);
            if (found.hasMatch())
                columns.insert(found.capturedEnd(2));
        }
        EXPECT_EQ(columns.size(), 1) << own.out.toStdString();
    }
    // An unknown name after help is a wrong command line, with status 2, and not a request for the
    // general help.
    EXPECT_EQ(run({QStringLiteral("help"), QStringLiteral("bogus")}).status, 2);
}

// In German the help and the messages are German, naming every option the
// English help names, while what scripts read is the same in every
// language: the listing on stdout, the JSON and convert's "PACKAGE -> PATH".
TEST_F(CliTest, GermanHelpAndMessagesLeaveWhatScriptsReadAsItIs)
{
    QProcessEnvironment german = m_environment;
    // Setting LANG is enough because environmentFor has removed LANGUAGE, LC_ALL and LC_MESSAGES,
    // which would take precedence over it.
    german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    // Collects option names as a set, so their order and repetition may differ between languages.
    // The look-behind keeps the hyphen in a word such as "quillbox-cli" from starting an option.
    const auto optionsIn = [](const QString &text) {
        static const QRegularExpression name(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
        QSet<QString> names;
        for (auto it = name.globalMatch(text); it.hasNext();)
            names.insert(it.next().captured());
        return names;
    };
    QList<QStringList> requests{{QStringLiteral("--help")}};
    // The names come from the English environment, because commandNames searches for the English
    // heading.
    for (const QString &command : commandNames(m_environment))
        requests.append({command, QStringLiteral("--help")});
    for (const QStringList &request : requests) {
        SCOPED_TRACE(request.join(u' ').toStdString());
        const CliRun english = run(request);
        const CliRun deutsch = runCli(request, german);
        EXPECT_EQ(deutsch.status, 0);
        EXPECT_TRUE(deutsch.out.startsWith(QStringLiteral("Aufruf: quillbox-cli"))) << deutsch.out.toStdString();
        EXPECT_EQ(optionsIn(deutsch.out), optionsIn(english.out)) << deutsch.out.toStdString();
    }
    const CliRun wrong = runCli({QStringLiteral("frobnicate")}, german);
    EXPECT_EQ(wrong.status, 2);
    // Compared as a whole, with the German quotation marks and the second line, so a message left
    // partly in English fails.
    EXPECT_EQ(wrong.err, QStringLiteral("quillbox-cli: unbekannter Befehl \u201efrobnicate\u201c\n"
                                        "\u201equillbox-cli --help\u201c gibt weitere Auskunft.\n"));
    EXPECT_TRUE(runCli({QStringLiteral("list"), path(QStringLiteral("gone.imf"))}, german)
                    .err.contains(QStringLiteral("gone.imf: keine solche Datei")));

    const QString package = path(QStringLiteral("summer.imf"));
    makePackage(package, letterFiles());
    // The same package is listed in both languages, and the two outputs must match byte for byte,
    // as text and as JSON.
    for (const QStringList &request : QList<QStringList>{{"list", package}, {"list", "--json", package}}) {
        const CliRun english = run(request);
        const CliRun deutsch = runCli(request, german);
        EXPECT_EQ(deutsch.out, english.out) << request.join(u' ').toStdString();
    }
    // The library folder for letters lies below XDG_DATA_HOME, which environmentFor sets to "data"
    // in the test's home. It is made first, so that convert finds a place for its result.
    QDir().mkpath(path(QStringLiteral("data/Quillbox/Library/Letter")));
    const CliRun converted = runCli({QStringLiteral("convert"), QStringLiteral("--kind"), QStringLiteral("letter"),
                                     QStringLiteral("--no-open"), QStringLiteral("--title"), QStringLiteral("Beach"),
                                     package},
                                    german);
    EXPECT_EQ(converted.status, 0) << converted.err.toStdString();
    // The file name joins the collection from Content.ini, Seasons, with the title given on the
    // command line, Beach, in lower case. It shows that --title replaces the package's own title,
    // Summer, while the collection is kept.
    EXPECT_EQ(converted.out, QStringLiteral("[1/1] %1 -> %2\n")
                                 .arg(package, path(QStringLiteral("data/Quillbox/Library/Letter/_seasons-beach.imf"))));
}

// A wrong command line does nothing, says why on stderr and exits with 2.
TEST_F(CliTest, WrongCommandLinesAreRefusedWithStatusTwo)
{
    // The package and the folder are valid, so a refusal can only come from the command line
    // itself and not from a file that could not be read.
    makePackage(path(QStringLiteral("a.imf")), letterFiles());
    QDir().mkpath(path(QStringLiteral("folder")));
    const QString package = path(QStringLiteral("a.imf"));
    const QString folder = path(QStringLiteral("folder"));
    // The first row has no arguments at all. --kind is refused without --media, and with it when
    // the kind is unknown. The windows 14 and 22 lie just outside the range, whose ends 15 and 21
    // the build test accepts.
    const QList<QStringList> requests{
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("list")},
        {QStringLiteral("list"), QStringLiteral("--bogus"), package},
        {QStringLiteral("extract"), package},
        {QStringLiteral("extract"), package, folder, QStringLiteral("extra")},
        {QStringLiteral("extract"), QStringLiteral("--kind"), QStringLiteral("sound"), package, folder},
        {QStringLiteral("extract"), QStringLiteral("--media"), QStringLiteral("--kind"), QStringLiteral("fax"),
         package, folder},
        {QStringLiteral("build"), QStringLiteral("--compression"), QStringLiteral("gzip"), folder,
         path(QStringLiteral("x.cab"))},
        {QStringLiteral("build"), QStringLiteral("--compression"), QStringLiteral("lzx:14"), folder,
         path(QStringLiteral("x.cab"))},
        {QStringLiteral("build"), QStringLiteral("--compression"), QStringLiteral("lzx:22"), folder,
         path(QStringLiteral("x.cab"))},
        {QStringLiteral("build"), folder},
    };
    for (const QStringList &request : requests) {
        const CliRun result = run(request);
        EXPECT_EQ(result.status, 2) << request.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("quillbox-cli: "))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    // Checked once after all the rows: none of the refused builds may have created its cabinet,
    // and none of the refused extractions may have put a file into the folder.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.cab"))));
    EXPECT_TRUE(filesBelow(folder).isEmpty());
}

// library lists the collection from the index: by default the library
// folder's kinds, with FOLDER only those; --kind and --search narrow it; a
// damaged package is listed with why; a folder that is not there fails.
TEST_F(CliTest, LibraryListsTheCollectionAndNarrowsIt)
{
    const QString library = path(QStringLiteral("data/Quillbox/Library"));
    // Two kinds in the default library, so that the row without arguments proves that more than
    // one kind's folder is read.
    for (const char *folder : {"/Letter", "/Sound"})
        QDir().mkpath(library + QLatin1String(folder));
    QDir().mkpath(path(QStringLiteral("downloads/Ecard")));
    makePackage(library + QStringLiteral("/Letter/summer.imf"),
                {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("Seasons"), QStringLiteral("Summer"), QStringLiteral("7"))}});
    makePackage(library + QStringLiteral("/Sound/bell.imw"),
                {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("House"), QStringLiteral("Bell"), QStringLiteral("8"))}});
    makePackage(path(QStringLiteral("downloads/Ecard/seaside.imf")),
                {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("Seas"), QStringLiteral("Shore"), QStringLiteral("9"))}});
    // Starts with a cabinet's signature and then holds only zeros: it looks like a package by its
    // name and first bytes, yet cannot be read. It must be listed as damaged, not passed over.
    writeFile(path(QStringLiteral("downloads/cut.ims")), QByteArray("MSCF") + QByteArray(60, '\0'));
    const QString downloads = path(QStringLiteral("downloads"));
    struct Row
    {
        QStringList arguments;
        QStringList titles; // in the order listed (by path); "!" after a damaged one
        int status;
    };
    // "SEA" finds Shore through its collection Seas or its file name seaside, whatever the case,
    // and leaves the damaged package out; "bell.IMW" matches a file name. In the last row the
    // missing folder sets status 1, but the folder after it is still listed.
    const QList<Row> rows{
        {{}, {QStringLiteral("Summer"), QStringLiteral("Bell")}, 0},
        {{QStringLiteral("--kind"), QStringLiteral("sound")}, {QStringLiteral("Bell")}, 0},
        {{downloads}, {QStringLiteral("Shore"), QStringLiteral("!")}, 0},
        {{QStringLiteral("--search"), QStringLiteral("SEA"), downloads}, {QStringLiteral("Shore")}, 0},
        {{QStringLiteral("--kind"), QStringLiteral("ecard"), downloads}, {QStringLiteral("Shore")}, 0},
        {{QStringLiteral("--search"), QStringLiteral("bell.IMW")}, {QStringLiteral("Bell")}, 0},
        {{path(QStringLiteral("gone")), downloads}, {QStringLiteral("Shore"), QStringLiteral("!")}, 1},
    };
    for (const Row &row : rows) {
        const CliRun result = run(QStringList{QStringLiteral("library"), QStringLiteral("--json")} + row.arguments);
        EXPECT_EQ(result.status, row.status) << row.arguments.join(u' ').toStdString() << result.err.toStdString();
        QStringList titles;
        for (const QJsonValue &entry : QJsonDocument::fromJson(result.out.toUtf8()).array()) {
            const QJsonObject object = entry.toObject();
            // A damaged package adds a "!" to its title. The expected rows contain a bare "!", so
            // the title has to be empty when the description could not be read.
            titles << object.value(QStringLiteral("title")).toString() + (object.value(QStringLiteral("damaged")).toBool() ? QStringLiteral("!") : QString());
            if (object.value(QStringLiteral("damaged")).toBool()) {
                EXPECT_FALSE(object.value(QStringLiteral("problem")).toString().isEmpty());
            }
        }
        EXPECT_EQ(titles, row.titles) << row.arguments.join(u' ').toStdString();
    }
    // The text listing: a line a package, the damaged one says so.
    const CliRun text = run({QStringLiteral("library"), downloads});
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    // An ASSERT, because the lines are indexed right below and a shorter list would be read past
    // its end.
    ASSERT_EQ(lines.size(), 2) << text.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("ecard"))) << lines.at(0).toStdString();
    // The unreadable cut.ims is still called a skin, so the kind must come from the file name and
    // not from the contents.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("skin"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("(damaged: "))) << lines.at(1).toStdString();
    // The index lies in the cache folder of the test's home, which shows that the run did not
    // touch the user's own.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("cache/quillbox/library.sqlite"))));
}

// A file that is missing or no package: stderr names it, the status is 1.
TEST_F(CliTest, FilesThatCannotBeReadFailWithStatusOne)
{
    writeFile(path(QStringLiteral("notes.imf")), "plain text, not a cabinet");
    // A folder with a package's extension: being there under the right name is not enough to be
    // listed.
    QDir().mkpath(path(QStringLiteral("folder.imf")));
    const QString out = path(QStringLiteral("out"));
    struct Case
    {
        QStringList arguments;
        QString named; // in the message
    };
    // Each command meets a missing file and an unusable one. /dev/zero has no end, so extract must
    // give up early; reading on would run into runCli's time limit and give status -1. The last
    // row has a good source but a target folder that does not exist.
    const QList<Case> cases{
        {{QStringLiteral("list"), path(QStringLiteral("missing.imf"))}, QStringLiteral("missing.imf")},
        {{QStringLiteral("list"), path(QStringLiteral("notes.imf"))}, QStringLiteral("notes.imf")},
        {{QStringLiteral("list"), path(QStringLiteral("folder.imf"))}, QStringLiteral("folder.imf")},
        {{QStringLiteral("extract"), path(QStringLiteral("missing.imf")), out}, QStringLiteral("missing.imf")},
        {{QStringLiteral("extract"), path(QStringLiteral("notes.imf")), out}, QStringLiteral("notes.imf")},
        {{QStringLiteral("extract"), QStringLiteral("--media"), path(QStringLiteral("notes.imf")), out},
         QStringLiteral("notes.imf")},
        {{QStringLiteral("extract"), QStringLiteral("/dev/zero"), out}, QStringLiteral("/dev/zero")},
        {{QStringLiteral("build"), path(QStringLiteral("missing")), path(QStringLiteral("x.cab"))},
         QStringLiteral("missing")},
        {{QStringLiteral("build"), path(QStringLiteral("folder.imf")), path(QStringLiteral("no/such/x.cab"))},
         QStringLiteral("x.cab")},
    };
    for (const Case &c : cases) {
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.named)) << result.err.toStdString();
    }
    // Holds whether or not the folder was made, since filesBelow gives an empty map for a missing
    // one; what matters is that no file was written.
    EXPECT_TRUE(filesBelow(out).isEmpty());
    // build must not create missing parent folders for its cabinet, unlike extract, which makes
    // its target folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));
}

TEST_F(CliTest, ListShowsStoredFilesAndTheDescription)
{
    const QString package = path(QStringLiteral("summer.imf"));
    makePackage(package, letterFiles());
    const CliRun text = run({QStringLiteral("list"), package});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Collection: Seasons")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Title:      Summer")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("ID:         {ID-1}")));
    // The pattern fixes the order of a listing line, size, date, time and name, but leaves the
    // time open, because the source files are written during the test. The surrounding line breaks
    // make sure that nothing else stands on the line.
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("\\n\\s+3000  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  sky\\.jpg\\n"))))
        << text.out.toStdString();

    // Several packages, one of them missing: the others are still listed.
    const CliRun json = run({QStringLiteral("list"), QStringLiteral("--json"), package,
                             path(QStringLiteral("gone.imf"))});
    // One missing package decides the status, but the array still has an entry for each argument,
    // in the order given: first the description, then the error.
    EXPECT_EQ(json.status, 1);
    EXPECT_TRUE(json.err.contains(QStringLiteral("gone.imf")));
    const QJsonArray listings = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(listings.size(), 2) << json.out.toStdString();
    const QJsonObject listed = listings.at(0).toObject();
    EXPECT_EQ(listed[QStringLiteral("collection")].toString(), QStringLiteral("Seasons"));
    EXPECT_EQ(listed[QStringLiteral("title")].toString(), QStringLiteral("Summer"));
    EXPECT_EQ(listed[QStringLiteral("id")].toString(), QStringLiteral("{ID-1}"));
    EXPECT_FALSE(listed.contains(QStringLiteral("error")));
    QMap<QString, int> sizes;
    for (const QJsonValue &file : listed[QStringLiteral("files")].toArray()) {
        sizes.insert(file[QStringLiteral("name")].toString(), file[QStringLiteral("size")].toInt());
        // A date that cannot be parsed as ISO is the failure here; its value depends on when the
        // test ran.
        EXPECT_TRUE(QDateTime::fromString(file[QStringLiteral("date")].toString(), Qt::ISODate).isValid());
    }
    const Files files = letterFiles();
    // Comparing the counts first catches a file that was listed in addition; the loop below then
    // finds one that is missing or has the wrong size.
    ASSERT_EQ(sizes.size(), files.size());
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(sizes.value(it.key()), it.value().size()) << it.key().toStdString();
    EXPECT_TRUE(listings.at(1).toObject()[QStringLiteral("error")].toString().contains(QStringLiteral("gone.imf")));
    // Listing leaves nothing beside the package.
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::Files), QStringList{QStringLiteral("summer.imf")});
    // environmentFor created run and tmp empty, so anything in them now was left behind by the
    // program.
    EXPECT_TRUE(QDir(path(QStringLiteral("run"))).isEmpty());
    EXPECT_TRUE(QDir(path(QStringLiteral("tmp"))).isEmpty());
}

// What 7z -slt, gcab -l and cabextract -l show beside the names: each file's
// attributes, folder and that folder's compression, the cabinet's set and
// its totals, read from the cabinet's own records.
TEST_F(CliTest, ListJsonGivesAttributesMethodsFoldersAndTheSet)
{
    // What one file's JSON entry should say. folder is the index of the cabinet folder that holds
    // the data, not a path.
    struct FileRow
    {
        const char *name;
        QStringList attributes;
        const char *method;
        int folder;
    };
    struct Row
    {
        const char *what;
        QString cabinet;
        int setId, index, folders;
        std::vector<FileRow> files;
        int totalFiles; // the cabinet's, with any continued from the one before
    };
    using L = QStringList;
    // Two folders, stored and MSZIP, of a set's third cabinet; a UTF-8 name.
    cabcraft::Cabinet set;
    // Neither value is 0, so a reader that fell back to defaults instead of using the cabinet's
    // records would be found out.
    set.setID = 4242;
    set.cabinetIndex = 2;
    set.folders = {cabcraft::Folder(cabcraft::kStored), cabcraft::Folder(cabcraft::kMszip)};
    // The last number holds the attribute bits, to be compared with the names expected below: 0x21
    // is readonly and archive, 0x06 hidden and system, 0x40 execute, and 0xA0 archive with the bit
    // that marks a UTF-8 name.
    set.files = {{"read.txt", "r", 0, 0x30D5, 0x4BC0, 0x21},
                 {"secret.sys", "s", 1, 0x30D5, 0x4BC0, 0x06},
                 {"run.exe", "x", 1, 0x30D5, 0x4BC0, 0x40},
                 {"\xc5\x81\xc3\xb3" "d\xc5\xba.txt", "u", 0, 0x30D5, 0x4BC0, 0xA0}};
    writeFile(path(QStringLiteral("set.cab")), QByteArray::fromStdString(cabcraft::build(set)));
    // A cabinet whose first file goes on from the one before: not listed,
    // but counted in the cabinet's totals.
    cabcraft::Cabinet continued;
    continued.setID = 7;
    continued.cabinetIndex = 1;
    continued.previous = {{"first.cab", "Disk 1"}};
    continued.files = {{"tail.bin", "ttt", 0}, {"whole.txt", "w", 0}};
    // This value stands in the place of a folder index and marks tail.bin as continued. So one
    // file is listed although the totals count 2.
    continued.files[0].storedFolderIndex = 0xFFFD;
    writeFile(path(QStringLiteral("continued.cab")), QByteArray::fromStdString(cabcraft::build(continued)));
    // Our own build with LZX.
    writeFile(path(QStringLiteral("in/a.txt")), QByteArray(100000, 'a'));
    // An ASSERT, as the third row would otherwise be checked against a cabinet that was not
    // written.
    ASSERT_EQ(run({QStringLiteral("build"), QStringLiteral("--compression"), QStringLiteral("lzx:17"), path(QStringLiteral("in")),
                   path(QStringLiteral("lzx.cab"))}).status, 0);

    // The middle row expects one listed file but a total of 2. The last one shows what the
    // program's own build records: set 12345, index 0, and the LZX window as part of the method
    // name.
    const std::vector<Row> rows = {
        {"two folders of a set", path(QStringLiteral("set.cab")), 4242, 2, 2,
         {{"read.txt", L{"readonly", "archive"}, "none", 0},
          {"secret.sys", L{"hidden", "system"}, "mszip", 1},
          {"run.exe", L{"execute"}, "mszip", 1},
          {"\u0141\u00f3d\u017a.txt", L{"archive", "utf8-name"}, "none", 0}},
         4},
        {"continued from the cabinet before", path(QStringLiteral("continued.cab")), 7, 1, 1,
         {{"whole.txt", L{"archive"}, "mszip", 0}}, 2},
        {"built with LZX", path(QStringLiteral("lzx.cab")), 12345, 0, 1, {{"a.txt", L{}, "lzx:17", 0}}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CliRun json = run({QStringLiteral("list"), QStringLiteral("--json"), row.cabinet});
        const QJsonArray listings = QJsonDocument::fromJson(json.out.toUtf8()).array();
        ASSERT_EQ(listings.size(), 1) << json.out.toStdString();
        const QJsonObject listed = listings.at(0).toObject();
        // The default -1 keeps a missing member from passing for a real 0, which the LZX row
        // expects as its index.
        EXPECT_EQ(listed[QStringLiteral("setId")].toInt(-1), row.setId);
        EXPECT_EQ(listed[QStringLiteral("index")].toInt(-1), row.index);
        const QJsonObject totals = listed[QStringLiteral("totals")].toObject();
        EXPECT_EQ(totals[QStringLiteral("folders")].toInt(), row.folders);
        EXPECT_EQ(totals[QStringLiteral("files")].toInt(), row.totalFiles);
        // The size in the cabinet's header has to equal the file's size on disk, so nothing may
        // follow the cabinet or be missing from it.
        EXPECT_EQ(totals[QStringLiteral("cabinetSize")].toInteger(), QFileInfo(row.cabinet).size());
        const QJsonArray files = listed[QStringLiteral("files")].toArray();
        ASSERT_EQ(files.size(), qsizetype(row.files.size())) << json.out.toStdString();
        qint64 listedBytes = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QJsonObject file = files.at(i).toObject();
            const FileRow &expected = row.files[size_t(i)];
            EXPECT_EQ(file[QStringLiteral("name")].toString(), QString::fromUtf8(expected.name));
            QStringList attributes;
            for (const QJsonValue &a : file[QStringLiteral("attributes")].toArray())
                attributes << a.toString();
            EXPECT_EQ(attributes, expected.attributes) << expected.name;
            EXPECT_EQ(file[QStringLiteral("method")].toString(), QLatin1String(expected.method)) << expected.name;
            EXPECT_EQ(file[QStringLiteral("folder")].toInt(-1), expected.folder) << expected.name;
            listedBytes += file[QStringLiteral("size")].toInteger();
        }
        // The listed sizes add up to the total only when the listing is complete. For the
        // continued cabinet, the file that is not listed would make the sums differ.
        if (row.totalFiles == qsizetype(row.files.size())) {
            EXPECT_EQ(totals[QStringLiteral("size")].toInteger(), listedBytes);
        }
    }
    // Not a cabinet: the new members are there, and null.
    writeFile(path(QStringLiteral("plain.imf")), "just text");
    const QJsonObject plain = QJsonDocument::fromJson(run({QStringLiteral("list"), QStringLiteral("--json"),
                                                           path(QStringLiteral("plain.imf"))}).out.toUtf8())
                                  .array().at(0).toObject();
    // contains is asked as well as isNull, so that a script can count on the member being present
    // even when there is no value for it.
    for (const char *member : {"setId", "index", "totals"})
        EXPECT_TRUE(plain.contains(QLatin1String(member)) && plain[QLatin1String(member)].isNull()) << member;
}

// A package whose files cannot all be read is reported as damaged, never
// listed with what happened to be read of it: an "error" member, a message,
// status 1.  The headers stay intact in every row, so the file table lists.
TEST_F(CliTest, ListReportsADamagedPackage)
{
    const QString whole = path(QStringLiteral("whole.imf"));
    Files files = letterFiles();
    // The bytes come from a formula, so the package's contents are the same on each run. The
    // second term shifts the pattern every 128 bytes, which keeps it from repeating at once: byte
    // 0 is 0 and byte 128 is 153.
    QByteArray noise(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 7) * 104729) & 0xFF);
    // makePackage stores files in the map's order, and "zz" sorts behind the other names. Damage
    // near the end of the package therefore falls into the noise, while Content.ini in front stays
    // readable; that alone must not make the package pass.
    files.insert(QStringLiteral("zz noise.bin"), noise);
    makePackage(whole, files);
    // The rows change copies of these bytes. In the third one, offset 42 is the 36-byte cabinet
    // header plus the folder entry's 4-byte data offset and 2-byte block count, which puts the
    // compression type next. This relies on a header without optional fields.
    const QByteArray bytes = readFile(whole);
    const struct
    {
        const char *why;
        QByteArray bytes;
    } rows[] = {
        {"a bad checksum", QByteArray(bytes).replace(bytes.size() - 1000, 4, "\xde\xad\xbe\xef")},
        {"cut short", bytes.left(bytes.size() * 2 / 3)},
        // CFFOLDER.typeCompress of the one folder: no compression there is.
        {"an unknown compression", QByteArray(bytes).replace(42, 2, QByteArray("\x0f\x00", 2))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        const QString package = path(QStringLiteral("damaged.imf"));
        // The same path is overwritten for each row, so the name expected in the message stays the
        // same.
        writeFile(package, row.bytes);
        const CliRun json = run({QStringLiteral("list"), QStringLiteral("--json"), package});
        EXPECT_EQ(json.status, 1) << json.out.toStdString();
        const QJsonObject listing = QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
        EXPECT_TRUE(listing.contains(QStringLiteral("error"))) << json.out.toStdString();
        EXPECT_TRUE(json.err.contains(QStringLiteral("damaged.imf"))) << json.err.toStdString();
        const CliRun text = run({QStringLiteral("list"), package});
        // The text form has to fail as well, so the check cannot live in the JSON output alone.
        EXPECT_EQ(text.status, 1);
    }
    // The undamaged package lists without an error, which ties the failures above to the damage
    // and not to the size or the noise.
    EXPECT_EQ(run({QStringLiteral("list"), whole}).status, 0);
}

// Stored names go to the terminal with their control characters shown, so a
// hostile name can neither clear the screen nor forge a line of the listing.
TEST_F(CliTest, ListShowsControlCharactersEscaped)
{
    const QString package = path(QStringLiteral("odd.imf"));
    // An escape sequence stands in the collection as well as in a file name, since both reach the
    // terminal. The third name breaks the line and goes on like a listing line with a size, a date
    // and a name.
    makePackage(package, {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("A\x1b[2J"), QStringLiteral("T"), QStringLiteral("1"))},
                          {QStringLiteral("a\x1b[2Jb.txt"), "x"},
                          {QStringLiteral("x\n   1  2000-01-01 00:00:00  forged.txt"), "y"}});
    const CliRun text = run({QStringLiteral("list"), package});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    // Looks for the raw escape character anywhere in the output, so a field that the checks below
    // do not name is covered too.
    EXPECT_FALSE(text.out.contains(QChar(0x1b))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("a\\x1b[2Jb.txt"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Collection: A\\x1b[2J"))) << text.out.toStdString();
    // The line break appears as the four characters \x0a, which keeps the whole name on one line
    // of the listing.
    EXPECT_TRUE(text.out.contains(QStringLiteral("x\\x0a   1  2000-01-01 00:00:00  forged.txt")));
    // If the break had been printed as it is, the rest of the name would stand on a line of its
    // own and start, once trimmed, with "1  2000".
    for (const QString &line : text.out.split(u'\n'))
        EXPECT_FALSE(line.trimmed().startsWith(QStringLiteral("1  2000"))) << "a forged line";
    // JSON keeps the names as stored.
    const CliRun json = run({QStringLiteral("list"), QStringLiteral("--json"), package});
    // JSON has an escape of its own for control characters, so a parser gets the exact stored name
    // back, unlike from the text listing.
    EXPECT_TRUE(json.out.contains(QStringLiteral("a\\u001b[2Jb.txt"))) << json.out.toStdString();
}

TEST_F(CliTest, ExtractWritesEveryFileAndRefusesNamesOutsideTheFolder)
{
    const QString package = path(QStringLiteral("summer.imf"));
    Files files = letterFiles();
    // A name two folders deep, so that extract has to create folders inside the target. The same
    // entry is the one that meets the link further down.
    files.insert(QStringLiteral("images/deep/a.gif"), "GIF89a deep");
    makePackage(package, files);
    // Neither "new" nor "out" exists, so extract has to create the target together with its
    // parent.
    const QString out = path(QStringLiteral("new/out"));
    const CliRun result = run({QStringLiteral("extract"), package, out});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.isEmpty());
    // Comparing whole maps finds missing, additional and changed files in one step.
    EXPECT_EQ(filesBelow(out), files);

    const QString hostile = path(QStringLiteral("hostile.imf"));
    // makePackage puts the part before the last backslash, "..", into the stored path, while the
    // source on disk is a plain evil.txt in a folder of its own. Extracted as named, the file
    // would land beside the target folder, which is where the last check looks.
    makePackage(hostile, {{QStringLiteral("good.txt"), "good"}, {QStringLiteral("..\\evil.txt"), "evil"}});
    const QString target = path(QStringLiteral("target"));
    const CliRun refused = run({QStringLiteral("extract"), hostile, target});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("evil.txt"))) << refused.err.toStdString();
    // The refusal applies to the one entry: the good file is still written, though the status is
    // 1.
    EXPECT_EQ(filesBelow(target), (Files{{QStringLiteral("good.txt"), "good"}}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("evil.txt"))));

    // A sub-folder of the target that is a link leads outside on disk: the
    // entry is refused the same way, and nothing lands outside.
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QString linked = path(QStringLiteral("linked"));
    QDir().mkpath(linked);
    // A relative link is resolved from the folder it lies in, so linked/images leads to the
    // "outside" folder next to "linked". Writing images/deep/a.gif by its harmless name would end
    // up there.
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), linked + QStringLiteral("/images")));
    const CliRun through = run({QStringLiteral("extract"), package, linked});
    EXPECT_EQ(through.status, 1);
    EXPECT_TRUE(through.err.contains(QStringLiteral("link"))) << through.err.toStdString();
    EXPECT_EQ(filesBelow(outside), Files{});
    // Files that do not pass through the link are extracted as usual, so a refused entry does not
    // cost the rest of the package.
    EXPECT_EQ(readFile(linked + QStringLiteral("/Flavor.htm")), files.value(QStringLiteral("Flavor.htm")));
}

// --media copies what the window's Extract copies for the package's kind,
// which the extension tells or --kind names.
TEST_F(CliTest, ExtractMediaCopiesTheKindsFiles)
{
    // More than any row expects: a PNG, an MP3, the description and a GIF in a sub-folder are
    // there to be left out.
    const Files files{
        {QStringLiteral("Content.ini"), contentIni(QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("1"))},
        {QStringLiteral("a.gif"), "gif"}, {QStringLiteral("b.jpg"), "jpg"}, {QStringLiteral("c.bmp"), "bmp"},
        {QStringLiteral("d.wav"), "wav"}, {QStringLiteral("e.mid"), "mid"}, {QStringLiteral("f.png"), "png"},
        {QStringLiteral("g.mp3"), "mp3"}, {QStringLiteral("sub/h.gif"), "deep"},
    };
    const QStringList pictures{QStringLiteral("a.gif"), QStringLiteral("b.jpg"), QStringLiteral("c.bmp")};
    const QStringList sounds{QStringLiteral("d.wav"), QStringLiteral("e.mid")};
    struct Case
    {
        QString packageName;
        QStringList kindOption;
        QStringList expected;
    };
    // The first four rows take the kind from the extension. The .cab row needs --kind, given here
    // with a capital letter, and in the last row --kind wins over an extension that means sounds.
    const QList<Case> cases{
        {QStringLiteral("p.imf"), {}, pictures},
        {QStringLiteral("p.imw"), {}, sounds},
        {QStringLiteral("p.imi"), {}, pictures},
        {QStringLiteral("p.ims"), {}, pictures},
        {QStringLiteral("p.cab"), {QStringLiteral("--kind"), QStringLiteral("Sound")}, sounds},
        {QStringLiteral("p.imw"), {QStringLiteral("--kind"), QStringLiteral("ecard")}, pictures},
    };
    int round = 0;
    for (const Case &c : cases) {
        const QString package = path(c.packageName);
        makePackage(package, files);
        // A new folder for each row, so files from an earlier round cannot be mistaken for this
        // one's.
        const QString out = path(QStringLiteral("media%1").arg(++round));
        const CliRun result = run(QStringList{QStringLiteral("extract"), QStringLiteral("--media")} + c.kindOption
                                  + QStringList{package, out});
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        Files expected;
        for (const QString &name : c.expected)
            expected.insert(name, files.value(name));
        EXPECT_EQ(filesBelow(out), expected) << c.packageName.toStdString();
        // Two rows use the name p.imw, as does the blocked case below, so each round clears its
        // package away first.
        QFile::remove(package);
    }

    // A file that cannot be copied fails the command, named with its reason.
    const QString package = path(QStringLiteral("p.imw"));
    makePackage(package, files);
    const QString out = path(QStringLiteral("blocked"));
    // A folder with the name of a file to be copied: the copy cannot succeed, whatever rights the
    // test runs with.
    QDir().mkpath(out + QStringLiteral("/d.wav"));
    const CliRun blocked = run({QStringLiteral("extract"), QStringLiteral("--media"), package, out});
    EXPECT_NE(blocked.status, 0);
    EXPECT_TRUE(blocked.err.contains(QStringLiteral("d.wav (a folder of that name is in the way)")))
        << blocked.err.toStdString();
    // e.mid comes after the blocked d.wav in name order and is copied all the same, so one failure
    // does not end the copying.
    EXPECT_EQ(readFile(out + QStringLiteral("/e.mid")), files.value(QStringLiteral("e.mid")));
}

// Every compression builds a cabinet that an independent reader takes back
// byte for byte; LZX may not be written yet, and then says so and leaves no
// cabinet.
TEST_F(CliTest, BuildPacksAFolderWithEachCompression)
{
    // cabextract is the independent reader; without it the test could only compare the program
    // with itself.
    if (!haveTool(QStringLiteral("cabextract")))
        GTEST_SKIP() << "cabextract is not installed";
    const QString source = path(QStringLiteral("source"));
    // Covers text that repeats, a file two folders deep, a hidden file that must not be passed
    // over, and 70000 bytes, which is more than two of the cabinet format's 32768-byte blocks.
    const Files files{
        {QStringLiteral("Content.ini"), contentIni(QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("1"))},
        {QStringLiteral("text.htm"), QByteArray("<p>repeated text</p>\r\n").repeated(4000)},
        {QStringLiteral("sub/deeper/data.bin"), QByteArray(70000, '\x5a')},
        {QStringLiteral(".hidden"), "hidden"},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(source + u'/' + it.key(), it.value());

    // MSZIP in capitals shows that case does not matter. 15 and 21 are the smallest and the
    // largest LZX windows, the neighbours of the refused 14 and 22.
    for (const QString &compression : {QStringLiteral("none"), QStringLiteral("mszip"), QStringLiteral("MSZIP"),
                                      QStringLiteral("lzx:15"), QStringLiteral("lzx:21")}) {
        // The colon in names such as "lzx:15" is replaced, so the file is called out-lzx-15.cab.
        const QString cabinet = path(QStringLiteral("out-%1.cab").arg(compression).replace(u':', u'-'));
        const CliRun result = run({QStringLiteral("build"), QStringLiteral("--compression"), compression, source, cabinet});
        ASSERT_EQ(result.status, 0) << compression.toStdString() << ": " << result.err.toStdString();
        const QString back = path(QStringLiteral("back-%1").arg(compression).replace(u':', u'-'));
        EXPECT_EQ(cabextractFiles(cabinet, back), files) << compression.toStdString();
    }
}

// A cabinet written into the folder it is built from does not pack itself.
TEST_F(CliTest, BuildLeavesOutTheCabinetItself)
{
    const QString source = path(QStringLiteral("source"));
    writeFile(source + QStringLiteral("/a.txt"), "a");
    const QString cabinet = source + QStringLiteral("/self.cab");
    // The cabinet exists before the build, so a scan of the source folder does come across it and
    // has to leave it out by itself.
    writeFile(cabinet, "an older cabinet");
    ASSERT_EQ(run({QStringLiteral("build"), source, cabinet}).status, 0);
    // Listing the result also proves that the older text was replaced by a readable cabinet.
    const CliRun listed = run({QStringLiteral("list"), QStringLiteral("--json"), cabinet});
    const QJsonArray files = QJsonDocument::fromJson(listed.out.toUtf8()).array().at(0)[QStringLiteral("files")].toArray();
    ASSERT_EQ(files.size(), 1) << listed.out.toStdString();
    EXPECT_EQ(files.at(0)[QStringLiteral("name")].toString(), QStringLiteral("a.txt"));
}

// A killed run leaves its private working folder behind: the next run
// removes it, but never one that a live run holds, nor one just made.
TEST_F(CliTest, FoldersOfKilledRunsAreRemovedByTheNext)
{
    // This is the folder that environmentFor names as XDG_RUNTIME_DIR and creates. The underscore
    // avoids hiding the fixture's run method, which is called below.
    const QString run_ = path(QStringLiteral("run"));
    const auto makeFolder = [&](const QString &name, bool old) {
        const QString folder = run_ + u'/' + name;
        // The file has to be written before the time is set back, because creating an entry
        // updates the folder's modification time.
        writeFile(folder + QStringLiteral("/Flavor.htm"), QByteArray(1000, 'x'));
        if (old) {
            // Only the modification time changes, to 3600 seconds ago; UTIME_OMIT leaves the
            // access time as it is.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0);
        }
        return folder;
    };
    // Each of the other three folders differs from this one in a single respect: held is locked,
    // young has a fresh time, and others has a name that is not the program's. A wrong removal
    // therefore points to the condition that was missed.
    const QString abandoned = makeFolder(QStringLiteral("quillbox-cli-dead01"), true);
    const QString held = makeFolder(QStringLiteral("quillbox-cli-live01"), true);
    const QString young = makeFolder(QStringLiteral("quillbox-cli-new001"), false);
    const QString others = makeFolder(QStringLiteral("somebody-else"), true);
    // The test process plays the live run: it holds the lock until the end of the test, and so
    // during the list command below.
    const std::unique_ptr<platform::FolderLock> lock = platform::FolderLock::tryLock(held);
    ASSERT_TRUE(lock);

    const QString package = path(QStringLiteral("summer.imf"));
    makePackage(package, letterFiles());
    // An ordinary list is enough to set off the clean-up; no command of its own is needed.
    EXPECT_EQ(run({QStringLiteral("list"), package}).status, 0);

    // The three checks after this one look for the file inside and not just for the folder, so a
    // folder that was emptied but left standing fails too.
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("/Flavor.htm")));
    EXPECT_TRUE(QFileInfo::exists(young + QStringLiteral("/Flavor.htm")));
    EXPECT_TRUE(QFileInfo::exists(others + QStringLiteral("/Flavor.htm")));
}

// A package over the unpacking limits (here more files than any package
// holds) is reported as too large by every command, once, with status 1 and
// an "error" member in JSON, and nothing it unpacked stays behind.
TEST_F(CliTest, APackageOverTheLimitsIsReportedOnceAndLeavesNothing)
{
    const QString source = path(QStringLiteral("many"));
    writeFile(source + QStringLiteral("/Content.ini"), contentIni(QStringLiteral("Many"), QStringLiteral("Files"),
                                                                  QStringLiteral("{M}"), QStringLiteral("many.imf")));
    // 10001 pictures and Content.ini make 10002 files, just over the limit of 10000. They are one
    // byte each, so it is the number and not the size that is exceeded.
    for (int i = 0; i < 10001; ++i)
        writeFile(source + QStringLiteral("/f%1.gif").arg(i), "x");
    const QString package = path(QStringLiteral("many.imf"));
    // build has to accept this many files, or there would be no package to try the limit on.
    ASSERT_EQ(run({QStringLiteral("build"), source, package}).status, 0);
    const QString runtime = path(QStringLiteral("run"));

    const QList<QStringList> commands{
        {QStringLiteral("list"), package},
        {QStringLiteral("list"), QStringLiteral("--json"), package},
        {QStringLiteral("extract"), QStringLiteral("--media"), package, path(QStringLiteral("media"))},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const CliRun result = run(command);
        EXPECT_EQ(result.status, 1);
        // Counted, not just looked for: a message printed by two layers of the program would
        // appear twice.
        EXPECT_EQ(result.err.count(QStringLiteral("more than 10000 files")), 1) << result.err.toStdString();
        // A single line break means that no second message of another wording follows.
        EXPECT_EQ(result.err.count(u'\n'), 1) << result.err.toStdString();
        if (command.contains(QStringLiteral("--json"))) {
            const QJsonArray listed = QJsonDocument::fromJson(result.out.toUtf8()).array();
            ASSERT_EQ(listed.size(), 1);
            EXPECT_TRUE(listed.at(0)[QStringLiteral("error")].toString().contains(QStringLiteral("more than 10000 files")));
        }
        // Checked after each command, so a leftover is blamed on the command that made it. Hidden
        // entries are included, as a working folder could have a name with a dot.
        EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// A package that unpacks to hundreds of megabytes, interrupted in the middle
// of the unpacking by Ctrl-C or by SIGTERM (as a file manager or the session
// ends it): the private copy goes at once, not at the next run, and the
// signal still ends the program.
TEST_F(CliTest, AnInterruptedRunLeavesNoUnpackedCopy)
{
    const QString source = path(QStringLiteral("big"));
    writeFile(source + QStringLiteral("/Content.ini"), contentIni(QStringLiteral("Big"), QStringLiteral("Zeros"),
                                                                  QStringLiteral("{B}"), QStringLiteral("big.imf")));
    {
        QFile zeros(source + QStringLiteral("/zeros.bmp"));
        ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
        // resize extends the file to 400 MiB without writing the bytes. The zeros compress well,
        // so the package is small while unpacking it takes long enough to be interrupted.
        ASSERT_TRUE(zeros.resize(qint64{400} << 20));
    }
    const QString package = path(QStringLiteral("big.imf"));
    ASSERT_EQ(run({QStringLiteral("build"), source, package}).status, 0);
    const QString runtime = path(QStringLiteral("run"));
    // The bytes of the unpacked copy so far.
    const auto unpackedBytes = [&runtime] {
        // Adds up the files below the runtime folder at this moment. The program is writing
        // meanwhile, so the sum is a sign of progress and not an exact figure.
        qint64 bytes = 0;
        QDirIterator it(runtime, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        return bytes;
    };

    const struct { const char *why; int signal; QStringList arguments; } rows[] = {
        {"Ctrl-C in list", SIGINT, {QStringLiteral("list"), package}},
        {"SIGTERM in extract --media", SIGTERM, {QStringLiteral("extract"), QStringLiteral("--media"), package,
                                                 path(QStringLiteral("media"))}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        // Started directly and not through run, which would wait for the end and leave no chance
        // to send a signal.
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"), row.arguments);
        ASSERT_TRUE(process.waitForStarted());
        const QDeadlineTimer deadline(30000);
        // Waits until more than 20 MiB are unpacked: by then the private copy exists, and about
        // 380 of the 400 MiB are still to come. The deadline keeps a run that never gets that far
        // from hanging the test.
        while (unpackedBytes() <= (qint64{20} << 20) && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before it was interrupted";
        ASSERT_FALSE(deadline.hasExpired());
        ::kill(pid_t(process.processId()), row.signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        // QProcess reports an end by signal as CrashExit. A program that caught the signal,
        // cleaned up and then exited normally would fail here, since its caller could not see that
        // it was interrupted.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal, not by finishing";
        // Looked at as soon as the process has ended, with no other run in between that could have
        // tidied up.
        EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The samples: list gives the manifest's description, and extract gives
// what cabextract gives.
TEST_F(CliTest, SamplesListAndExtractLikeCabextract)
{
    const QJsonArray samples = samplePackages();
    QUILLBOX_REQUIRE_SHARED(!samples.isEmpty(), "no sample packages here");
    if (!haveTool(QStringLiteral("cabextract")))
        GTEST_SKIP() << "cabextract is not installed";
    int round = 0;
    for (const QJsonValue &value : samples) {
        const QJsonObject sample = value.toObject();
        // The number keeps samples with the same file name apart. The original name follows it, so
        // the extension that tells the kind is preserved.
        const QString package = path(QStringLiteral("copy%1-").arg(++round))
                                + QFileInfo(sample[QStringLiteral("path")].toString()).fileName();
        // The program works on a copy in the test's home and not on the shared file.
        copySample(sample, package);
        const CliRun listed = run({QStringLiteral("list"), QStringLiteral("--json"), package});
        ASSERT_EQ(listed.status, 0) << package.toStdString() << listed.err.toStdString();
        const QJsonObject listing = QJsonDocument::fromJson(listed.out.toUtf8()).array().at(0).toObject();
        const QJsonObject ini = sample[QStringLiteral("content_ini")].toObject();
        EXPECT_EQ(listing[QStringLiteral("collection")].toString(), ini[QStringLiteral("collection")].toString());
        // The manifest calls this value "display", like the Display key in Content.ini; the
        // program's JSON calls it "title".
        EXPECT_EQ(listing[QStringLiteral("title")].toString(), ini[QStringLiteral("display")].toString());
        EXPECT_EQ(listing[QStringLiteral("id")].toString(), ini[QStringLiteral("id")].toString());

        const QString ours = path(QStringLiteral("ours%1").arg(round));
        const CliRun extracted = run({QStringLiteral("extract"), package, ours});
        ASSERT_EQ(extracted.status, 0) << extracted.err.toStdString();
        // Both sides are read back from disk as maps from path to bytes, so names, folders and
        // contents are compared together.
        EXPECT_EQ(filesBelow(ours), cabextractFiles(package, path(QStringLiteral("theirs%1").arg(round))))
            << package.toStdString();
    }
}

// The manual page renders without a warning, has the sections a Debian user
// looks for, and names every command and every option that --help gives.
TEST_F(CliTest, TheManualPageCoversEveryCommandAndOption)
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        GTEST_SKIP() << "man is not installed";
    const QString page = QStringLiteral(QUILLBOX_TEST_DATA "/../../packaging/man/quillbox-cli.1");
    QProcess man;
    // man runs in the user's environment with two changes: a fixed width, so that line breaks do
    // not depend on the terminal, and a fixed locale, so that the language is known and the output
    // is UTF-8.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(environment);
    // -l formats the page from the given file, so the page under test is read and not an installed
    // one.
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page});
    ASSERT_TRUE(man.waitForFinished(30000));
    // man may print bold as a character, a backspace and the character again. Removing each
    // character together with the backspace after it leaves plain text: N, backspace, N becomes N.
    const QString text = QString::fromUtf8(man.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral(".\\x08")), QString());
    EXPECT_EQ(man.exitCode(), 0);
    // With --warnings, formatting problems are written to standard error while the exit code can
    // still be 0, so both are checked.
    EXPECT_EQ(man.readAllStandardError(), QByteArray());
    // Each title has to fill a line from its first column; the same word within a sentence does
    // not count.
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "JSON OUTPUT", "EXIT STATUS",
                                "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"})
        EXPECT_TRUE(text.contains(QRegularExpression(u'^' + QLatin1String(section) + u'$', QRegularExpression::MultilineOption)))
            << section;
    for (const char *variable : {"QUILLBOX_REGISTRY", "QUILLBOX_PORTABLE", "QUILLBOX_WINEPREFIX", "XDG_CONFIG_HOME"})
        EXPECT_TRUE(text.contains(QLatin1String(variable))) << variable;
    // The names come from the program's own help, so a new command without an entry in the page
    // fails here.
    for (const QString &command : commandNames(m_environment)) {
        // An entry is an indented line that starts with the command's name and a space, which a
        // mention in running text would rarely match.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\s+%1 ").arg(command), QRegularExpression::MultilineOption)))
            << "no entry for " << command.toStdString();
        const CliRun help = run({command, QStringLiteral("--help")});
        // Long options only. They are taken from each command's help and may stand anywhere in the
        // page.
        const QRegularExpression option(QStringLiteral("(--[a-z][a-z-]+)"));
        for (auto it = option.globalMatch(help.out); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(text.contains(name)) << command.toStdString() << " " << name.toStdString();
        }
    }
}

} // namespace
