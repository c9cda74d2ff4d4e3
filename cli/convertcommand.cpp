// convert: for each package what the window program does on Select and then
// Convert, through the same operation, each package unpacked into a private
// working folder of its own.  With --jobs several run at once; the names they
// choose are claimed, so two never take the same "#n".
#include "cli/commands.h"

#include "app/clientdatafolder.h"
#include "cabinet/cabfiles.h"
#include "cli/progress.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "platform/platformerror.h"
#include "platform/registry.h"
#include "platform/shellopen.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    int jobs = 1;
};

// The target names claimed by the conversions under way.  A name counts as
// taken whatever its letter case, as the mail client's file system has it.
class TargetClaims
{
public:
    bool claim(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        const QString key = path.toCaseFolded();
        if (m_claimed.contains(key))
            return false;
        m_claimed.insert(key);
        return true;
    }
    void release(const QStringList &paths)
    {
        const std::lock_guard lock(m_mutex);
        for (const QString &path : paths)
            m_claimed.remove(path.toCaseFolded());
    }

private:
    std::mutex m_mutex;
    QSet<QString> m_claimed;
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
        return m_shell.open(path, ownerWindow);
    }

private:
    const bool m_open;
    std::mutex m_mutex;
    platform::XdgShellOpener m_shell;
};

struct Services
{
    TargetClaims claims;
    std::shared_ptr<platform::RegistryStore> registry;
    std::unique_ptr<SerialShellOpener> shell;
};

// What Select leaves for Convert: the package unpacked into `folder` and its
// description read.  A package that was not read whole gets a selection
// problem, which Convert refuses, so a partial copy never takes its place.
void selectInto(const QString &package, const QString &folder, content::ConvertRequest &request)
{
    TCABFile cabinet;
    cabinet.setCABFile(package);
    cabinet.setTargetPath(folder);
    const int warningsBefore = StderrCabinetMessages::warningsOnThisThread();
    if (!cabinet.Decompress())
        request.selectionProblem = cabinet.ErrorString();
    else if (StderrCabinetMessages::warningsOnThisThread() != warningsBefore)
        request.selectionProblem = QStringLiteral("some of its files were refused");

    const PackageDescription description = readDescription(folder);
    request.oldCollection = description.collection;
    request.oldTitle = description.title;
    request.registryID = description.id;
}

struct PackageOutcome
{
    QString line;  // for stdout
    QString error; // for stderr; empty when converted
};

PackageOutcome convertOne(const QString &package, const ConvertOptions &options, Services &services)
{
    const QString name = QFileInfo(package).fileName();
    if (const QString problem = packageFileProblem(package); !problem.isEmpty())
        return {QString(), problem};
    QTemporaryDir working(workingFolderTemplate());
    if (!working.isValid())
        return {QString(), QStringLiteral("%1: cannot create a private working folder: %2").arg(package, working.errorString())};

    content::ConvertRequest request;
    request.kind = options.kind;
    request.clientDataFolder = options.clientDataFolder;
    request.workingFolder = working.path();
    request.programFolder = options.programFolder;
    request.selectedPackagePath = QFileInfo(package).absoluteFilePath();
    request.selectedPackageName = name;
    request.dialogFileName = request.selectedPackagePath;
    request.newCollection = options.collection;
    request.newTitle = options.title;
    selectInto(request.selectedPackagePath, working.path(), request);

    QStringList claimed;
    request.claimTargetName = [&](const QString &path) {
        if (!services.claims.claim(path))
            return false;
        claimed << path;
        return true;
    };
    TCABFile cabinet;
    const content::ConvertResult result = content::convertPackage(request, cabinet, *services.registry, *services.shell);
    services.claims.release(claimed);

    for (const QString &warning : result.warnings)
        printError(QStringLiteral("%1: %2").arg(package, warning));
    switch (result.outcome) {
    case content::ConvertOutcome::Converted:
        return {QStringLiteral("%1 -> %2").arg(package, result.targetPath), QString()};
    case content::ConvertOutcome::NothingSelected:
        return {QString(), QStringLiteral("%1: the package holds no files, so there is nothing to convert").arg(package)};
    case content::ConvertOutcome::Refused:
    case content::ConvertOutcome::Failed:
        break;
    }
    return {QString(), QStringLiteral("%1: %2").arg(package, result.error)};
}

// Runs the conversions on `jobs` threads, each taking the next package in
// turn; returns how many failed.
int convertAll(const QStringList &packages, const ConvertOptions &options, Services &services)
{
    BatchProgress progress(static_cast<int>(packages.size()), BatchProgress::stdoutIsTerminal());
    std::atomic<int> next = 0;
    std::atomic<int> failures = 0;
    const auto work = [&] {
        for (int i = next++; i < packages.size(); i = next++) {
            const PackageOutcome outcome = convertOne(packages.at(i), options, services);
            if (!outcome.error.isEmpty())
                ++failures;
            progress.finished(outcome.line, outcome.error);
        }
    };
    const int threads = std::min<int>(options.jobs, static_cast<int>(packages.size()));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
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

// The same package named twice would be converted twice and then deleted.
QStringList withoutRepeats(const QStringList &packages)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &package : packages) {
        const QString key = QFileInfo(package).absoluteFilePath();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique << package;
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
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QStringLiteral("Conversions at once."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({kindOption, collectionOption, titleOption, noOpen, jobsOption});
    if (const std::optional<int> status = parseCommand(parser, help, words, 1, -1))
        return *status;

    ConvertOptions options;
    if (!parser.isSet(kindOption))
        return usageError(help, QStringLiteral("--kind is required"));
    const std::optional<int> kind = kindFromName(parser.value(kindOption));
    if (!kind)
        return usageError(help, QStringLiteral("unknown kind '%1'").arg(parser.value(kindOption)));
    options.kind = *kind;
    bool numeric = false;
    options.jobs = parser.value(jobsOption).toInt(&numeric);
    if (!numeric || options.jobs < 1 || options.jobs > mostJobs)
        return usageError(help, QStringLiteral("--jobs takes a number from 1 to %1").arg(mostJobs));
    options.collection = parser.value(collectionOption);
    options.title = parser.value(titleOption);
    options.open = !parser.isSet(noOpen);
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

    const QStringList packages = withoutRepeats(parser.positionalArguments());
    const int failures = convertAll(packages, options, services);
    if (failures == 0)
        return exitOk;
    printError(QStringLiteral("%1 of %2 packages were not converted").arg(failures).arg(packages.size()));
    return exitFailure;
}

} // namespace cli
