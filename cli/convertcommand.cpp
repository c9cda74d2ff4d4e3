// convert: for each package what the window program does on Select and then
// Convert, through the same operation, each package unpacked into a private
// working folder of its own.  With --jobs several run at once; the operation
// claims the names it chooses, so two never take the same "#n".
#include "cli/commands.h"
#include "cli/texts.h"

#include "content/privateconvert.h"
#include "cli/progress.h"
#include "content/clientdatafolder.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/parallel.h"
#include "content/selectpackage.h"
#include "content/texts.h"
#include "platform/files/filenames.h"
#include "platform/desktop/shellopen.h"
#include "platform/files/winfiles.h"
#include "platform/platformerror.h"
#include "platform/registry/registry.h"
#include "platform/system.h"
#include "platform/wine/wineshellopen.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>

namespace cli {

namespace {

constexpr int mostJobs = 64;

struct ConvertOptions
{
    int kind = content::kindLetter;
    QString collection;
    QString title;
    QString clientDataFolder;
    QString programFolder;
    bool open = true;
    bool trash = true; // the replaced packages go to the trash
    bool nearestForm = false; // texts a package cannot store go in their nearest form
    int jobs = 1;
};

// The shell's "open" for each new package, one request at a time.
class SerialShellOpener : public platform::ShellOpener
{
public:
    explicit SerialShellOpener(bool open)
        : m_open(open)
    {
    }
    bool open(const QString &path, quintptr ownerWindow) override
    {
        if (!m_open)
            return true;
        const std::lock_guard lock(m_mutex);
        return m_shell->open(path, ownerWindow);
    }

private:
    const bool m_open;
    std::mutex m_mutex;
    const std::shared_ptr<platform::ShellOpener> m_shell = platform::handOverShellOpener();
};

struct Services
{
    std::shared_ptr<platform::RegistryStore> registry;
    std::unique_ptr<SerialShellOpener> shell;
};

// The windows' messages are laid out in lines for a box; on stderr each
// package's message is one line, for logs and grep.
QString oneLine(const QString &message)
{
    return message.simplified();
}

struct PackageOutcome
{
    QString line;  // for stdout
    QString error; // for stderr; empty when converted
};

// A package as the command line names it, for the messages, and by its full
// path, for the work.
struct NamedPath
{
    QString given;
    QString path;
};

// A failure's line, naming the package once: a message that begins with
// the package's bare name has the name as the command line gave it there.
QString failureLine(const QString &given, const QString &bareName, const QString &message)
{
    const QString line = oneLine(message);
    if (!bareName.isEmpty() && line.startsWith(bareName + u' '))
        return given + line.mid(bareName.size());
    return QStringLiteral("%1: %2").arg(given, line);
}

PackageOutcome convertOne(const NamedPath &named, const ConvertOptions &options, Services &services)
{
    const QString package = platform::displayFileName(named.given);
    if (const QString problem = packageFileProblem(named.path); !problem.isEmpty())
        return {QString(), problem};

    content::PrivateConvertRequest request;
    request.packagePath = named.path;
    request.kind = options.kind;
    request.clientDataFolder = options.clientDataFolder;
    request.programFolder = options.programFolder;
    request.newCollection = options.collection;
    request.newTitle = options.title;
    request.trashReplaced = options.trash;
    request.nearestForm = options.nearestForm;
    request.journalFolder = journalFolder();
    const content::PrivateConvertResult outcome =
        content::convertInPrivateFolder(request, *services.registry, *services.shell);

    using Stage = content::PrivateConvertResult::Stage;
    switch (outcome.stage) {
    case Stage::NoFolder:
        return {QString(), CommandLine::tr("%1: cannot create a private working folder: %2").arg(package, outcome.folderError)};
    case Stage::NotFound:
        return {QString(), content::translated(content::selectNotFoundText).arg(package)};
    case Stage::NotSelected:
        return {QString(), CommandLine::tr("%1: cannot be selected").arg(package)};
    case Stage::Converted:
        break;
    }
    // A damaged package is refused by Convert with a message of its own.
    if (outcome.selected.selectionProblem.isEmpty()) {
        for (const QString &warning : outcome.selected.warnings)
            printError(QStringLiteral("%1: %2").arg(package, oneLine(warning)));
    }

    const content::ConvertResult &result = outcome.converted;
    for (const QString &warning : result.warnings)
        printError(QStringLiteral("%1: %2").arg(package, oneLine(warning)));
    switch (result.outcome) {
    case content::ConvertOutcome::Converted:
        return {QStringLiteral("%1 -> %2").arg(package, result.targetPath), QString()};
    case content::ConvertOutcome::NothingSelected:
        // Nothing was unpacked: no cabinet, or an empty one.
        if (!outcome.request.selectionProblem.isEmpty())
            return {QString(), QStringLiteral("%1: %2").arg(package, outcome.request.selectionProblem)};
        return {QString(), CommandLine::tr("%1: the package holds no files, so there is nothing to convert").arg(package)};
    case content::ConvertOutcome::TextNotHeld:
        return {QString(), CommandLine::tr("%1: %2 With --nearest-form it is converted with the collection \"%3\" and "
                                     "the title \"%4\".")
                               .arg(package, oneLine(result.error), result.nearestCollection, result.nearestTitle)};
    case content::ConvertOutcome::Refused:
    case content::ConvertOutcome::Failed:
        break;
    }
    return {QString(), failureLine(package, platform::displayFileName(outcome.request.selectedPackageName), result.error)};
}

// Runs the conversions on `jobs` threads, each taking the next package in
// turn; returns how many failed.
int convertAll(const QList<NamedPath> &packages, const ConvertOptions &options, Services &services)
{
    BatchProgress progress(static_cast<int>(packages.size()), BatchProgress::stdoutIsTerminal());
    std::atomic<int> failures = 0;
    content::forEachOnThreads(int(packages.size()), options.jobs, [&](int i) {
        const PackageOutcome outcome = convertOne(packages.at(i), options, services);
        if (!outcome.error.isEmpty())
            ++failures;
        progress.finished(outcome.line, outcome.error);
        return true;
    });
    return failures;
}

// The client data folder as the window program finds it: the mail client's
// registry keys, else the library folder of its own.
QString clientDataFolder()
{
    QString folder = lookupClientDataFolder(QString());
    if (folder.isEmpty()) {
        folder = libraryFolder();
        ensureLibraryFolders(folder);
    }
    return folder;
}

// Each package once: the same package named twice would be converted twice
// and then deleted.
QList<NamedPath> withoutRepeats(const QStringList &packages)
{
    QList<NamedPath> unique;
    QSet<QString> seen;
    for (const QString &package : packages) {
        const QString path = platform::absoluteFileName(package);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append({package, path});
    }
    return unique;
}

} // namespace

int runConvert(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("The kind."), QStringLiteral("KIND"));
    const QCommandLineOption collectionOption(QStringLiteral("collection"), QStringLiteral("The new collection."),
                                              QStringLiteral("TEXT"));
    const QCommandLineOption titleOption(QStringLiteral("title"), QStringLiteral("The new title."),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption noOpen(QStringLiteral("no-open"), QStringLiteral("Do not hand the new packages over."));
    const QCommandLineOption deleteReplaced(QStringLiteral("delete"),
                                            QStringLiteral("Delete each replaced package instead of moving it to the trash."));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QStringLiteral("Conversions at once."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption nearestOption(
        QStringLiteral("nearest-form"),
        QStringLiteral("Write characters a package cannot store in their nearest form (\"Ł\" as \"L\")."));
    parser.addOptions({kindOption, collectionOption, titleOption, noOpen, deleteReplaced, nearestOption, jobsOption});
    if (const std::optional<int> status = parseCommand(parser, help, words, 1, -1))
        return *status;

    ConvertOptions options;
    if (!parser.isSet(kindOption))
        return usageError(help, CommandLine::tr("--kind is required"));
    const std::optional<int> kind = kindFromName(parser.value(kindOption));
    if (!kind)
        return usageError(help, CommandLine::tr("unknown kind '%1'").arg(parser.value(kindOption)));
    options.kind = *kind;
    bool numeric = false;
    options.jobs = parser.value(jobsOption).toInt(&numeric);
    if (!numeric || options.jobs < 1 || options.jobs > mostJobs)
        return usageError(help, CommandLine::tr("--jobs takes a number from 1 to %1").arg(mostJobs));
    options.collection = parser.value(collectionOption);
    options.title = parser.value(titleOption);
    options.open = !parser.isSet(noOpen);
    options.trash = !parser.isSet(deleteReplaced);
    options.nearestForm = parser.isSet(nearestOption);
    options.programFolder = platform::programFolder();

    Services services;
    try {
        options.clientDataFolder = clientDataFolder();
        services.registry = platform::defaultRegistryStore();
    } catch (const platform::PlatformError &e) {
        printError(e.message());
        return exitFailure;
    }
    services.shell = std::make_unique<SerialShellOpener>(options.open);

    const QList<NamedPath> packages = withoutRepeats(parser.positionalArguments());
    const int failures = convertAll(packages, options, services);
    if (failures == 0)
        return exitOk;
    printError(CommandLine::tr("%1 of %2 packages were not converted").arg(failures).arg(packages.size()));
    return exitFailure;
}

} // namespace cli
