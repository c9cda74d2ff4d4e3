// export, run as users and scripts run it: every sample in every format,
// each result read by an independent reader (tidy for the pages, Python's
// email package for the messages); a hostile package; names never taken
// twice; the batch going on past a failure.
#include "clitestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Each test gets its own fixture, so its own temporary home, an environment built from that home
// and an output folder inside it. The program is started with that environment, files are looked
// up through path(), and the folder goes away with m_home when the test ends.
class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // built on a folder that was never made.
        ASSERT_TRUE(m_home.isValid());
        m_environment = environmentFor(m_home.path());
        // Made before any run, because export into a folder that does not exist ends with status
        // 1, as the last test checks. It also puts "out" itself into a snapshot of the home taken
        // before exporting.
        QDir().mkpath(out());
    }

    QString path(const QString &name) const { return m_home.filePath(name); }
    QString out() const { return path(QStringLiteral("out")); }
    CliRun run(const QStringList &arguments) const { return runCli(arguments, m_environment); }

    // Every entry below `folder`, relative, folders included.
    static QSet<QString> entriesBelow(const QString &folder)
    {
        QSet<QString> entries;
        // Hidden and System are asked for so that a stray dot file or a broken link shows up too,
        // not only ordinary files.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.insert(QDir(folder).relativeFilePath(it.next()));
        return entries;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

// Gives tidy's complaints about one page, trimmed. An empty string counts as a page without errors
// or warnings, which is why the caller first makes sure that tidy is installed.
QString tidySays(const QString &file)
{
    QString said;
    runTool(QStringLiteral("tidy"), {QStringLiteral("-errors"), QStringLiteral("-q"), QStringLiteral("-utf8"), file},
            &said);
    return said.trimmed();
}

// Python's reading of each message, by path.
QMap<QString, QJsonObject> readMessages(const QStringList &paths)
{
    // One Python process reads all the messages and prints one JSON object per line, each carrying
    // the path it was given.
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral(QUILLBOX_CHECK_EML)} + paths);
    // The wait has to come before the exit code and the output are read. QProcess buffers what the
    // script prints meanwhile, so a long answer does not block it.
    python.waitForFinished(60000);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and will not compile
    // in a function that returns one.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QMap<QString, QJsonObject> messages;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        // The newline after the last object leaves an empty piece at the end of the split.
        if (line.isEmpty())
            continue;
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        // Keyed by path, so a message the script did not report leaves the map smaller than the
        // list of paths, and the caller compares the two sizes.
        messages.insert(message[QStringLiteral("path")].toString(), message);
    }
    return messages;
}

// Flattens a JSON array into a list that can be compared, in its order. A missing key or a value
// that is no array gives an empty list, and an element that is no string gives an empty string.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// Every sample in each format: a page tidy has nothing to say of, a message
// Python reads without a defect whose cid: references each name a part and
// whose parts are each named; the name from the collection and title.
TEST_F(ExportTest, EverySampleInEveryFormat)
{
    const QJsonArray samples = samplePackages();
    if (samples.isEmpty())
        GTEST_SKIP() << "no shared sample packages";
    // The whole test is skipped without tidy, the message format included.
    if (!haveTool(QStringLiteral("tidy")))
        GTEST_SKIP() << "tidy is not installed";
    QStringList packages;
    for (const QJsonValue &sample : samples)
        packages << sample.toObject()[QStringLiteral("source")].toString();
    for (const char *format : {"html", "eml", "folder"}) {
        SCOPED_TRACE(format);
        // A folder for each format, so that a name taken in one round cannot push a later one to a
        // numbered name.
        const QString folder = path(QStringLiteral("out-") + QLatin1String(format));
        QDir().mkpath(folder);
        // All packages go through a single run, and --json makes its output an array with one
        // entry per package.
        const CliRun result =
            run(QStringList{QStringLiteral("export"), QStringLiteral("--format"), QLatin1String(format),
                            QStringLiteral("--out"), folder, QStringLiteral("--json")}
                + packages);
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        const QJsonArray listed = QJsonDocument::fromJson(result.out.toUtf8()).array();
        ASSERT_EQ(listed.size(), packages.size()) << result.out.toStdString();
        QStringList written;
        for (const QJsonValue &entry : listed) {
            const QString written1 = entry[QStringLiteral("path")].toString();
            // The "error" key must be there and hold null: a missing key reads as undefined, for
            // which isNull() is false.
            EXPECT_TRUE(entry[QStringLiteral("error")].isNull());
            EXPECT_TRUE(QFileInfo::exists(written1)) << written1.toStdString();
            // The result lies directly in the folder given to --out, and the reported path spells
            // that folder just as it was passed.
            EXPECT_EQ(QFileInfo(written1).path(), folder);
            written << written1;
        }
        // Collection, " - " and title make the name: "Seasons - Summer.html" and "Seasons -
        // Summer.eml" as files, but plain "Seasons - Summer" when the result is a folder.
        EXPECT_TRUE(written.contains(folder + (QLatin1String(format) == "folder" ? QStringLiteral("/Seasons - Summer")
                                                                                   : QStringLiteral("/Seasons - Summer.") + QLatin1String(format))))
            << written.join(u'\n').toStdString();
        EXPECT_TRUE(written.contains(folder + QStringLiteral("/\u00c9t\u00e9 - Plage")
                                     + (QLatin1String(format) == "folder" ? QString() : u'.' + QLatin1String(format))))
            << "a name in UTF-8";

        // Stays empty for "eml", so the page checks below pass over the messages, which have their
        // own further down.
        QStringList pages;
        if (QLatin1String(format) == "html")
            pages = written;
        if (QLatin1String(format) == "folder") {
            // The page inside a folder repeats the folder's name, as in "Seasons - Summer/Seasons
            // - Summer.htm".
            for (const QString &dir : written)
                pages << dir + u'/' + QFileInfo(dir).fileName() + QStringLiteral(".htm");
        }
        for (const QString &page : pages) {
            EXPECT_EQ(tidySays(page), QString()) << page.toStdString();
            const QString text = QString::fromUtf8(readFile(page));
            EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
            // The package's own marker elements, such as X-FLAVOR, must not survive into the page,
            // whatever their letter case.
            EXPECT_FALSE(text.contains(QStringLiteral("X-F"), Qt::CaseInsensitive)) << page.toStdString();
            // Every file a folder's page names lies beside it.
            if (QLatin1String(format) == "folder") {
                // Catches both ways a page names a file, a src attribute and a CSS url('...'), and
                // captures up to the closing quote.
                static const QRegularExpression source(QStringLiteral("(?:src=\"|url\\(')([^\"']+)"));
                for (auto it = source.globalMatch(text); it.hasNext();) {
                    // References are percent-encoded in the page while names on disk are not:
                    // "a%20b.gif" has to be looked up as "a b.gif".
                    const QString reference = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
                    EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).dir().filePath(reference))) << reference.toStdString();
                }
            }
        }
        if (QLatin1String(format) == "html") {
            EXPECT_TRUE(QString::fromUtf8(readFile(folder + QStringLiteral("/Holidays - Jingle.html")))
                            .contains(QStringLiteral("<audio controls src=\"data:audio/wav;base64,")))
                << "a MIDI sound plays in a browser as its WAV";
        }
        if (QLatin1String(format) == "folder") {
            // The folder keeps the MIDI file and has the WAV beside it.
            for (const char *file : {"jingle.mid", "jingle.wav"})
                EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Holidays - Jingle/") + QLatin1String(file))) << file;
        }
        if (QLatin1String(format) == "eml") {
            const QMap<QString, QJsonObject> messages = readMessages(written);
            ASSERT_EQ(messages.size(), written.size());
            for (const QJsonObject &message : messages) {
                SCOPED_TRACE(message[QStringLiteral("path")].toString().toStdString());
                EXPECT_TRUE(strings(message[QStringLiteral("defects")]).isEmpty());
                // List equality counts order and repeats, so each side must name the same parts
                // equally often and in the same sequence.
                EXPECT_EQ(strings(message[QStringLiteral("cids")]), strings(message[QStringLiteral("ids")]))
                    << "a cid: without its part, or a part no cid: names";
                EXPECT_EQ(strings(message[QStringLiteral("html")]).size(), 1);
                EXPECT_FALSE(message[QStringLiteral("subject")].toString().isEmpty());
                // Mail clients resolve cid: in <img> and background
                // attributes, never inside CSS (Thunderbird blocks it as
                // remote content).
                EXPECT_FALSE(strings(message[QStringLiteral("html")]).join(QString()).contains(QStringLiteral("url('cid:")));
            }
            // value() gives an empty object for an unknown path, so a wrongly named message fails
            // the expectations below instead of crashing the test.
            const QJsonObject summer = messages.value(folder + QStringLiteral("/Seasons - Summer.eml"));
            EXPECT_TRUE(strings(summer[QStringLiteral("html")]).join(QString()).contains(QStringLiteral("<body background=\"cid:")));
            const QJsonObject waves = messages.value(folder + QStringLiteral("/Nature Sounds - Ocean Waves.eml"));
            EXPECT_EQ(strings(waves[QStringLiteral("attachments")]), QStringList{QStringLiteral("waves.wav")});
            EXPECT_TRUE(strings(waves[QStringLiteral("ids")]).isEmpty()) << "the sound goes once, attached";
            // Mail clients play no MIDI: a WAV of it, made with the
            // program's synthesiser, goes with it.
            const QJsonObject jingle = messages.value(folder + QStringLiteral("/Holidays - Jingle.eml"));
            // The order is checked as well: the WAV comes first, the MIDI file after it.
            EXPECT_EQ(strings(jingle[QStringLiteral("attachments")]), (QStringList{"jingle.wav", "jingle.mid"}));
        }
    }
}

// A hostile package: scripts, handlers, remote pictures, markers split over
// lines, names that climb out.  Its export holds none of it, says what was
// left out, and nothing is written but the one new file or folder.
TEST_F(ExportTest, AHostilePackageExportsNothingThatRunsOrReachesOut)
{
    const QString package = path(QStringLiteral("hostile.imf"));
    // Climbing is tried in three places: the collection and title that become the file name, an
    // image reference, and the name of a file within the package. The X-FCOL marker is split over
    // two lines, and ok.gif is the one harmless picture.
    makePackage(package,
                {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("../../Col"), QStringLiteral("T/i\\tle"), QStringLiteral("1"))},
                 {QStringLiteral("Flavor.htm"),
                  QByteArray("<HTML><HEAD><X-FLAVOR><X-FCOL>../../Col\r\n</X-FCOL><X-FDIS>T/i\\tle</X-FDIS></X-FLAVOR>"
                             "<SCRIPT>alert(1)</SCRIPT></HEAD>\r\n<BODY onload=\"alert(2)\" background=\"http://evil.example/bg.gif\">"
                             "<IMG src=\"https://evil.example/t.gif\"><IMG src=\"..\\..\\etc\\passwd\"><IMG src=\"ok.gif\">"
                             "<A href=\"javascript:alert(3)\">x</A><IFRAME src=\"http://evil.example\"></IFRAME>"
                             "<DIV style=\"width:expression(alert(4))\" id=TextArea>&nbsp;</DIV></BODY></HTML>")},
                 {QStringLiteral("ok.gif"), QByteArray("GIF89a ok")},
                 {QStringLiteral("sub\\..\\..\\climb.gif"), QByteArray("GIF89a climb")}});
    // Taken once the package and the output folder exist, so the difference later holds only what
    // the runs added.
    const QSet<QString> before = entriesBelow(m_home.path());
    for (const char *format : {"html", "eml", "folder"}) {
        SCOPED_TRACE(format);
        const CliRun result = run({QStringLiteral("export"), QStringLiteral("--format"), QLatin1String(format),
                                   QStringLiteral("--out"), out(), package});
        // Leaving out active content is no failure: the status stays 0 and the notes go to the
        // error stream.
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        for (const char *said : {"a script", "event handler (onload)", "evil.example/t.gif", "a script in a link",
                                 "active content (iframe)", "a script in a style"})
            EXPECT_TRUE(result.err.contains(QLatin1String(said))) << said << "\n" << result.err.toStdString();
    }
    // The names keep to the folder: "/" and "\" as "_", and a name that would
    // begin with "." (hidden) begins with "_".
    const QSet<QString> made = entriesBelow(m_home.path()) - before;
    // Traced: "../../Col" becomes ".._.._Col", and as that begins with a dot, a "_" goes in front:
    // "_.._.._Col". "T/i\tle" becomes "T_i_tle". The folder holds its page and ok.gif, and
    // climb.gif appears nowhere.
    const QSet<QString> expected{"out/_.._.._Col - T_i_tle.html", "out/_.._.._Col - T_i_tle.eml", "out/_.._.._Col - T_i_tle",
                                 "out/_.._.._Col - T_i_tle/_.._.._Col - T_i_tle.htm", "out/_.._.._Col - T_i_tle/ok.gif"};
    // The private working folders are gone with each run.
    QSet<QString> kept = made;
    // Entries whose path begins with "run" or "tmp" are left out of the comparison. The loop walks
    // one set and removes from its copy, so the iteration is not disturbed.
    for (const QString &entry : made)
        if (entry.startsWith(QLatin1String("run")) || entry.startsWith(QLatin1String("tmp")))
            kept.remove(entry);
    // Set equality fails on an extra entry as much as on a missing one.
    EXPECT_EQ(kept, expected);
    QString everything;
    for (const QString &entry : expected)
        if (QFileInfo(path(entry)).isFile())
            everything += QString::fromUtf8(readFile(path(entry)));
    // A mail part may be stored encoded, where a plain search of the file would miss a word, so
    // the decoded HTML is searched too.
    const QMap<QString, QJsonObject> message = readMessages({path(QStringLiteral("out/_.._.._Col - T_i_tle.eml"))});
    for (const QJsonObject &m : message)
        everything += strings(m[QStringLiteral("html")]).join(QString());
    // Letter case is ignored because the package writes its tags in capitals. "climb" would match
    // both the name and the content of the climbing file.
    for (const char *forbidden : {"alert", "evil.example", "javascript", "expression", "<script", "onload", "passwd",
                                  "climb", "X-F"})
        EXPECT_FALSE(everything.contains(QLatin1String(forbidden), Qt::CaseInsensitive)) << forbidden;
}

// An export never replaces what is there: a file or a folder of the name
// (in any letter case) makes the next one " (2)", " (3)" ...; a package that
// cannot be read is named and the rest are exported; the words are checked
// before anything is done.
TEST_F(ExportTest, NamesAreNeverTakenTwiceAndOneFailureStopsNothing)
{
    const QString package = path(QStringLiteral("summer.imf"));
    makePackage(package, {{QStringLiteral("Content.ini"), contentIni(QStringLiteral("Seasons"), QStringLiteral("Summer"), QStringLiteral("1"))},
                          {QStringLiteral("Flavor.htm"), QByteArray("<HTML><BODY><IMG src=sun.gif></BODY></HTML>")},
                          {QStringLiteral("sun.gif"), QByteArray("GIF89a sun")}});
    // Differs from the name export would choose only in letter case, yet counts as taken.
    writeFile(out() + QStringLiteral("/seasons - summer.HTML"), "mine");
    // Begins with a cabinet's signature, but nothing valid follows it.
    writeFile(path(QStringLiteral("broken.imf")), "MSCF but no cabinet");
    // The broken package stands between two good ones, so the second success proves the batch went
    // on. Naming the same package twice makes the run collide with its own result: (2) for the
    // first, (3) for the second.
    const CliRun first = run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("html"),
                              QStringLiteral("--out"), out(), package, path(QStringLiteral("broken.imf")), package});
    // One failure is enough for status 1, although two of the three packages were exported.
    EXPECT_EQ(first.status, 1);
    // Standard output lists only the successes, in the order of the arguments. Both texts are
    // passed to a single arg() call, so a "%1" inside a path would not be replaced in turn.
    EXPECT_EQ(first.out, QStringLiteral("%1 -> %2/Seasons - Summer (2).html\n%1 -> %2/Seasons - Summer (3).html\n")
                             .arg(package, out()));
    EXPECT_TRUE(first.err.contains(path(QStringLiteral("broken.imf")) + QStringLiteral(" is not a cabinet")))
        << first.err.toStdString();
    EXPECT_EQ(first.err.count(QStringLiteral("broken.imf")), 1) << "named once: " << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("1 of 3 packages were not exported"))) << first.err.toStdString();
    EXPECT_EQ(readFile(out() + QStringLiteral("/seasons - summer.HTML")), QByteArray("mine"));

    QDir().mkpath(out() + QStringLiteral("/Seasons - Summer (4)"));
    const CliRun folder = run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("eml"),
                               QStringLiteral("--out"), out(), package});
    // The extension is part of the name that must be free: the .html files and the folder ending
    // in "(4)" leave "Seasons - Summer.eml" available, so it gets no number.
    EXPECT_EQ(folder.out, QStringLiteral("%1 -> %2/Seasons - Summer.eml\n").arg(package, out()));

    // In turn: no format given, an unknown format, and no package. Each is refused with status 2,
    // apart from status 1 for work that failed, and prints nothing to standard output.
    for (const QStringList &wrong : QList<QStringList>{{"export", package},
                                                        {"export", "--format", "pdf", package},
                                                        {"export", "--format", "html"}}) {
        const CliRun refused = run(wrong);
        EXPECT_EQ(refused.status, 2) << wrong.join(u' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
    // The words are right here but the output folder does not exist, so this counts as failed
    // work, status 1, and not as wrong usage.
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("--out"),
                   path(QStringLiteral("missing")), package})
                  .status,
              1);
}

} // namespace
