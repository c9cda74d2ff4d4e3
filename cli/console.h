#pragma once
// What every subcommand shares: the exit statuses, output on stdout and
// stderr, the parsing of a subcommand's words, and the checks on the files it
// is given.
#include "content/packagedescription.h"

#include <QCommandLineParser>

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// Unix conventions: 1 when some of the work failed, 2 when the command line
// itself is wrong and nothing was done.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

inline constexpr char programName[] = "quillbox-cli";

// Whole lines; safe to call from several threads at once.
void printOut(const QString &text);
// "quillbox-cli: " + text, on stderr.
void printError(const QString &text);
// The line that follows an error: where to read more.
void printHint(const QString &command);

// A subcommand's help: its synopsis and the text below it.
struct CommandHelp
{
    QString name;     // "list"
    QString synopsis; // "[--json] PACKAGE..."
    QString text;     // what it does and its options, lines indented by two
};

// Parses the words after the subcommand's name.  Returns the exit status when
// the command ends here: help was asked for (printed on stdout, exitOk) or the
// words are wrong (the reason and a hint on stderr, exitUsage).  The command
// takes from `minimumOperands` to `maximumOperands` operands (-1: no limit).
std::optional<int> parseCommand(QCommandLineParser &parser, const CommandHelp &help, const QStringList &words,
                                int minimumOperands, int maximumOperands);

// A usage error found after parsing: the reason and the hint, exitUsage.
int usageError(const CommandHelp &help, const QString &reason);

// Empty when `path` names a regular file (or a link to one); else why not.
// Special files are refused before they are opened: a FIFO would block and a
// device would never end.
QString packageFileProblem(const QString &path);

// Where Convert keeps the journal of its registry step: beside the window
// program's settings ($XDG_CONFIG_HOME/Quillbox), so that either program
// replays what the other left.  Where the window program has never made its
// settings folder, the command line does not make it for it (the window sets
// up its working folder only with a new settings folder): its journals then
// lie in $XDG_DATA_HOME/Quillbox/Journal.
QString journalFolder();
// Every folder the command line may have left journals in.
QStringList journalFolders();

// Unpacks `package` into `folder` with the component's safety: names that
// would leave the folder are refused and named on stderr.  Empty when every
// file came out (or, with `refusedNamesFail` false, when every file whose
// name was not refused came out); else why not.
QString unpackPackage(const QString &package, const QString &folder, bool refusedNamesFail = true);

// Text from a package (or the command line) for the terminal: a control
// character there would clear the screen or forge a line of a listing, so
// each is shown as \xHH.  JSON output escapes them its own way.
QString shown(const QString &text);

using content::PackageDescription;
using content::readDescription;

// The content kind named on the command line ("letter", "ecard", "sound",
// "animation", "skin", letter case ignored); nothing for any other text.
std::optional<int> kindFromName(const QString &name);
// The kind a package's extension stands for: .imw Sound, .imi Animation,
// .ims Skin, .imf Letter (Letters and Ecards share it and extract alike).
std::optional<int> kindFromExtension(const QString &path);

} // namespace cli

namespace cli {

// Installs itself as the cabinet component's message seam for its lifetime:
// the component's warnings (names refused or renamed while extracting,
// system errors) go to stderr instead of a message box.
class StderrCabinetMessages
{
public:
    StderrCabinetMessages();
    ~StderrCabinetMessages();
    StderrCabinetMessages(const StderrCabinetMessages &) = delete;
    StderrCabinetMessages &operator=(const StderrCabinetMessages &) = delete;
};

// While alive, the calling thread's cabinet warnings are not printed: for
// extractions the user did not ask for, such as reading a package's
// description for a listing.
class QuietCabinetMessages
{
public:
    QuietCabinetMessages();
    ~QuietCabinetMessages();
    QuietCabinetMessages(const QuietCabinetMessages &) = delete;
    QuietCabinetMessages &operator=(const QuietCabinetMessages &) = delete;

private:
    bool m_wasQuiet;
};

} // namespace cli
