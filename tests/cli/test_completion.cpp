// The shell completion shipped for quillbox-cli, asked as each shell asks it:
// an interactive bash with bash-completion, zsh's completion system on a
// pseudo-terminal, fish's `complete -C`.
#include "clitestsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Starts real bash, zsh and fish processes with the shipped completion scripts and compares the
// words they offer with expected sets. shells() gives each command line, installed() tells whether
// it can run here, and ask() puts a whole list of lines to one process and parses its output into
// a map from line to words. One test compares that map with a fixed table, the other with the
// options read from each command's --help. Both use a temporary folder that holds the files to
// complete and stands in as the shell's home.
const QString completionFolder = QStringLiteral(QUILLBOX_TEST_DATA "/../../packaging/completion");
const QString askFolder = QStringLiteral(QUILLBOX_TEST_DATA "/../cli/completion");

// The lines asked follow `arguments` directly, so an ask script receives the completion script
// (for zsh its folder) first and the lines after it.
struct Shell
{
    const char *name;
    QString program;
    QStringList arguments; // before the lines asked
};

// The switches keep the user's own startup files out, so that private aliases or completions
// cannot change the words offered.
std::vector<Shell> shells()
{
    return {
        {"bash", QStringLiteral("bash"),
         {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-i"), askFolder + QStringLiteral("/ask.bash"),
          completionFolder + QStringLiteral("/quillbox-cli.bash")}},
        {"zsh", QStringLiteral("zsh"), {QStringLiteral("-f"), askFolder + QStringLiteral("/ask.zsh"), completionFolder}},
        {"fish", QStringLiteral("fish"),
         {QStringLiteral("--no-config"), askFolder + QStringLiteral("/ask.fish"), completionFolder + QStringLiteral("/quillbox-cli.fish")}},
    };
}

// Bash counts as installed only with bash-completion at this fixed path; the others need no more
// than their program on PATH.
bool installed(const Shell &shell)
{
    if (QStandardPaths::findExecutable(shell.program).isEmpty())
        return false;
    return shell.program != u"bash" || QFile::exists(QStringLiteral("/usr/share/bash-completion/bash_completion"));
}

// The words the shell offers at the end of each line, as the whole words
// they make: a folder without its "/", "--compression=lzx:20" as "lzx:20".
QMap<QString, QSet<QString>> ask(const Shell &shell, const QString &folder, const QStringList &lines)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Starting from the system's environment keeps PATH, while HOME and the XDG folders move into
    // the test's folder, away from the user's configuration.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    process.setProcessEnvironment(environment);
    // Every line is an argument of its own, so the blank at the end of "quillbox-cli " survives.
    // One process answers them all, which costs one shell start.
    process.start(shell.program, shell.arguments + lines);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        ADD_FAILURE() << shell.name << " did not finish";
        return {};
    }
    // An ASSERT cannot stand in a function that returns a value, so a bad exit status is noted
    // here and the output is still parsed.
    EXPECT_EQ(process.exitCode(), 0) << shell.name << ": " << process.readAllStandardError().toStdString();
    QMap<QString, QSet<QString>> offered;
    QString line;
    // The output comes in blocks: "== quillbox-cli co" opens the block of that line, and the words
    // below it belong to it. Anything printed before the first such header is dropped.
    for (const QString &word : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (word.startsWith(u"== ")) {
            line = word.mid(3);
            // Makes an empty set at once, so that a line without offers still has its entry.
            offered[line];
        } else if (!word.isEmpty() && !line.isNull()) {
            QString whole = word;
            // "--compression=mszip" becomes "mszip", so a shell that offers the whole word
            // compares equal to one that offers the value alone.
            if (whole.startsWith(u"--") && whole.contains(u'='))
                whole = whole.section(u'=', 1);
            if (whole.endsWith(u'/'))
                whole.chop(1);
            offered[line].insert(whole);
        }
    }
    return offered;
}

class CompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // One name has its extension in capitals, and notes.txt is no package: the first must be
        // offered where packages are asked for, the second left out.
        for (const char *name : {"summer.imf", "Chimes.IMW", "notes.txt", "shared.ims"})
            writeFile(m_folder.filePath(QLatin1String(name)), "x");
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("out")));
    }

    QTemporaryDir m_folder;
};

QSet<QString> words(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *w : list)
        set.insert(QLatin1String(w));
    return set;
}

// A trailing blank in a row starts a new word, so all candidates are due; without it the last word
// is a prefix, as "e" gives extract and export.
TEST_F(CompletionTest, EachShellOffersCommandsValuesAndPackages)
{
    struct Row
    {
        const char *line;
        QSet<QString> offered;
    };
    const QSet<QString> packagesAndFolders = words({"summer.imf", "Chimes.IMW", "shared.ims", "out"});
    const std::vector<Row> rows = {
        {"quillbox-cli ", words({"list", "extract", "build", "convert", "export", "library", "help"})},
        {"quillbox-cli co", words({"convert"})},
        {"quillbox-cli e", words({"extract", "export"})},
        {"quillbox-cli help ", words({"list", "extract", "build", "convert", "export", "library"})},
        {"quillbox-cli export --format ", words({"html", "eml", "folder"})},
        {"quillbox-cli library --kind a", words({"animation"})},
        {"quillbox-cli convert --kind ", words({"letter", "ecard", "sound", "animation", "skin"})},
        {"quillbox-cli extract --media --kind s", words({"sound", "skin"})},
        {"quillbox-cli build --compression ",
         words({"none", "mszip", "lzx:15", "lzx:16", "lzx:17", "lzx:18", "lzx:19", "lzx:20", "lzx:21"})},
        {"quillbox-cli build --compression lzx:2", words({"lzx:20", "lzx:21"})},
        {"quillbox-cli build --compression=m", words({"mszip"})},
        // Packages by their extension in either case, and folders to find them in.
        {"quillbox-cli list ", packagesAndFolders},
        {"quillbox-cli convert --kind letter --title Hi ", packagesAndFolders},
        {"quillbox-cli list s", words({"summer.imf", "shared.ims"})},
        // extract's second operand and build's first are folders.
        {"quillbox-cli extract summer.imf ", words({"out"})},
        {"quillbox-cli build ", words({"out"})},
        {"quillbox-cli build out n", words({"notes.txt"})},
    };
    QStringList lines;
    for (const Row &row : rows)
        lines << QLatin1String(row.line);
    for (const Shell &shell : shells()) {
        if (!installed(shell)) {
            // A missing shell fails the test instead of skipping it, and the remaining shells are
            // still asked.
            ADD_FAILURE() << shell.name << " is not installed (scripts/deps.sh test installs it)";
            continue;
        }
        const QMap<QString, QSet<QString>> offered = ask(shell, m_folder.path(), lines);
        for (const Row &row : rows)
            EXPECT_EQ(offered.value(QLatin1String(row.line)), row.offered) << shell.name << ": \"" << row.line << '"';
    }
}

// Every option a command's --help names is offered after "--", and no
// other: an option added to the program without its completion fails here.
TEST_F(CompletionTest, EachShellOffersEveryOptionTheHelpNames)
{
    const QProcessEnvironment environment = environmentFor(m_folder.path());
    const QStringList commands = commandNames(environment);
    QMap<QString, QSet<QString>> expected;
    QStringList lines;
    // Takes the options at the start of an indented line: "  -h, --help" gives "--help", and an
    // option named later within a description is not matched.
    const QRegularExpression option(QStringLiteral("^\\s+(?:-h, )?(--[a-z][a-z-]+)"), QRegularExpression::MultilineOption);
    for (const QString &command : commands) {
        const CliRun help = runCli({command, QStringLiteral("--help")}, environment);
        const QString line = QStringLiteral("quillbox-cli ") + command + QStringLiteral(" --");
        for (auto it = option.globalMatch(help.out); it.hasNext();)
            expected[line].insert(it.next().captured(1));
        // Guards against help text the pattern no longer fits: an empty expected set would
        // otherwise equal an empty offer.
        ASSERT_GE(expected[line].size(), 2) << command.toStdString();
        lines << line;
    }
    for (const Shell &shell : shells()) {
        if (!installed(shell))
            continue; // reported by the test above
        const QMap<QString, QSet<QString>> offered = ask(shell, m_folder.path(), lines);
        for (const QString &line : lines)
            EXPECT_EQ(offered.value(line), expected.value(line)) << shell.name << ": \"" << line.toStdString() << '"';
    }
}

} // namespace
