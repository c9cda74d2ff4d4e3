/*
 * Gives the subcommands their shared plumbing: whole-line output, option parsing with usage
 * errors, checks on package paths, unpacking and the mapping of names to content kinds. Everything
 * printed ends in one locked write, whether it comes from a command or from a cabinet warning.
 * Those warnings arrive through a sink that must be installed before the cabinet work whose
 * warnings it should print, and a per-thread flag can silence them. Problems are handed back as
 * text, empty meaning none, or as an exit status, so the caller decides when to stop.
 */
#include "cli/console.h"
#include "cli/texts.h"

#include "cabinet/cabfiles.h"
#include "cabinet/cabinetmessages.h"
#include "content/convertjournal.h"
#include "content/kinds.h"
#include "content/workfolder.h"
#include "platform/files/filenames.h"
#include "platform/files/profilefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace cli {

namespace {

// Shared by stdout and stderr, so lines for the two streams do not interleave either. It is not
// recursive: nothing that prints may be called while it is held.
std::mutex g_outputMutex;
// Read on the thread that raises the warning, so silencing one thread leaves the warnings of the
// others visible.
thread_local bool t_quiet = false;

void writeLine(FILE *stream, const QString &text)
{
    // The newline joins the text before the write, so one locked fwrite carries the whole line;
    // the conversion itself needs no lock.
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    const std::lock_guard lock(g_outputMutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

class StderrSink : public CabinetMessages
{
public:
    void showWarning(const QString &caption, const QString &text) override
    {
        if (!t_quiet)
            printError(caption + QStringLiteral(": ") + text);
    }
};

// Static, so the pointer handed to the cabinet component outlives the guard object that installs
// it.
StderrSink g_sink;

} // namespace

void printOut(const QString &text)
{
    writeLine(stdout, text);
}

void printError(const QString &text)
{
    writeLine(stderr, QLatin1String(programName) + QStringLiteral(": ") + text);
}

std::optional<int> parseCommand(QCommandLineParser &parser, const CommandHelp &help, const QStringList &words,
                                int minimumOperands, int maximumOperands)
{
    // Added here for every subcommand, so callers add only their own options and must leave "h"
    // and "help" free.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    parser.addOption(helpOption);
    // parse() reports failure to us, where process() would end the program itself. It skips the
    // first word as the program's name, hence the one put in front.
    if (!parser.parse(QStringList{QLatin1String(programName)} + words))
        return usageError(help, parser.errorText());
    // Comes before the operand count, so "build --help" works without any operands.
    if (parser.isSet(helpOption)) {
        printOut(CommandLine::tr("Usage: %1 %2 %3\n\n%4")
                     .arg(QLatin1String(programName), help.name, help.synopsis, help.text));
        return exitOk;
    }
    const qsizetype operands = parser.positionalArguments().size();
    if (operands < minimumOperands)
        return usageError(help, operands == 0 ? CommandLine::tr("missing operand") : CommandLine::tr("too few operands"));
    // The index of the first surplus operand equals the maximum: with a maximum of 2 and three
    // operands, at(2) is the one named.
    if (maximumOperands >= 0 && operands > maximumOperands)
        return usageError(help, CommandLine::tr("extra operand '%1'").arg(parser.positionalArguments().at(maximumOperands)));
    return std::nullopt;
}

void printHint(const QString &command)
{
    const QString program = command.isEmpty() ? QLatin1String(programName)
                                               : QLatin1String(programName) + u' ' + command;
    writeLine(stderr, CommandLine::tr("Try '%1 --help' for more information.").arg(program));
}

int usageError(const CommandHelp &help, const QString &reason)
{
    printError(help.name + QStringLiteral(": ") + reason);
    printHint(help.name);
    return exitUsage;
}

QString packageFileProblem(const QString &path)
{
    // Through the name's own bytes (filenames.h), not Qt's file classes.
    struct stat st {};
    const QString shown = platform::displayFileName(path);
    // stat follows links, so a link is judged by its target and a dangling one counts as missing.
    if (::stat(platform::encodeFileName(path).constData(), &st) != 0)
        return CommandLine::tr("%1: no such file").arg(shown);
    if (S_ISDIR(st.st_mode))
        return CommandLine::tr("%1: is a folder, not a package").arg(shown);
    if (!S_ISREG(st.st_mode))
        return CommandLine::tr("%1: not a regular file").arg(shown);
    return QString();
}

QStringList journalFolders()
{
    return content::convertJournalFolders(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                          + QStringLiteral("/Quillbox"));
}

QString journalFolder()
{
    const QStringList folders = journalFolders();
    // The first folder is used only if it already exists, otherwise the last; the list must not be
    // empty.
    return QFileInfo(folders.front()).isDir() ? folders.front() : folders.back();
}

QString unpackPackage(const QString &package, const QString &folder, bool refusedNamesFail)
{
    TCABFile cabinet;
    cabinet.setCABFile(platform::absoluteFileName(package));
    cabinet.setTargetPath(folder);
    if (!cabinet.Decompress())
        return cabinet.ErrorString();
    // Names written with "_" for control characters were extracted; the
    // component's warning has named them.
    if (const QStringList notExtracted = cabinet.NotExtracted(); refusedNamesFail && !notExtracted.isEmpty())
        return CommandLine::tr("%1: %2 of its files not extracted").arg(platform::displayFileName(package)).arg(notExtracted.size());
    return QString();
}

QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Covers C0 controls, DEL and C1 controls, line breaks and tabs included. Two padded hex
        // digits suffice for all of them: a bell (7) becomes \x07, an escape (27) \x1b.
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            out += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

std::optional<int> kindFromName(const QString &name)
{
    for (int kind = 0; kind < content::kindCount; ++kind) {
        if (name.compare(QLatin1String(content::contentKind(kind).radioText), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

std::optional<int> kindFromExtension(const QString &path)
{
    // suffix() takes what follows the last dot and drops the dot, so "a.b.imw" gives ".imw" here.
    const QString suffix = u'.' + QFileInfo(path).suffix();
    if (suffix.compare(u".imf", Qt::CaseInsensitive) == 0)
        return content::kindLetter;
    for (int kind : {content::kindSound, content::kindAnimation, content::kindSkin}) {
        if (suffix.compare(QLatin1String(content::contentKind(kind).extension), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

StderrCabinetMessages::StderrCabinetMessages()
{
    setCabinetMessages(&g_sink);
}

StderrCabinetMessages::~StderrCabinetMessages()
{
    // Clears the seam instead of restoring an earlier sink, so these objects must not be nested.
    setCabinetMessages(nullptr);
}

// Remembers the flag it found, so guards can nest: an inner one ending puts back true, and only
// the outermost lets warnings through again. Each must end on the thread that created it.
QuietCabinetMessages::QuietCabinetMessages()
    : m_wasQuiet(t_quiet)
{
    t_quiet = true;
}

QuietCabinetMessages::~QuietCabinetMessages()
{
    t_quiet = m_wasQuiet;
}

} // namespace cli
