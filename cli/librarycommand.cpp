// library: the packages of the whole collection, from the index the window
// program's library keeps, brought up to date first.
#include "cli/commands.h"
#include "cli/texts.h"

#include "content/clientdatafolder.h"
#include "content/kinds.h"
#include "content/library/packageindex.h"
#include "platform/files/filenames.h"
#include "platform/platformerror.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// The number is checked before the lookup in the table of kinds, so an entry with a kind outside
// it is still listed, as "unknown".
QString kindName(int kind)
{
    return content::isValidKind(kind) ? QString::fromLatin1(content::contentKind(kind).radioText).toLower()
                                      : QStringLiteral("unknown");
}

// One package for scripts. The modified time is kept in milliseconds since 1970 and written as
// local time without a zone: 1500 becomes 1970-01-01T00:00:01.500 where local time is UTC. A
// package without a problem has null there, not an empty text.
QJsonObject toJson(const content::PackageFacts &facts)
{
    return QJsonObject{
        {QStringLiteral("path"), platform::displayFileName(facts.path)},
        {QStringLiteral("kind"), kindName(facts.kind)},
        {QStringLiteral("collection"), facts.collection},
        {QStringLiteral("title"), facts.title},
        {QStringLiteral("id"), facts.id},
        {QStringLiteral("size"), facts.size},
        {QStringLiteral("modified"), QDateTime::fromMSecsSinceEpoch(facts.modified).toString(Qt::ISODateWithMs)},
        {QStringLiteral("damaged"), facts.damaged},
        {QStringLiteral("problem"), facts.problem.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(facts.problem)},
    };
}

// A failed lookup is printed and gives an empty folder, so the listing goes on without it and the
// exit status is not touched. In convert the same kind of error ends the command.
QString clientDataFolder()
{
    try {
        return lookupClientDataFolder(QString());
    } catch (const platform::PlatformError &e) {
        // Without the client's folder the library's own still counts.
        printError(e.message());
        return QString();
    }
}

} // namespace

int runLibrary(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("The kind."), QStringLiteral("KIND"));
    const QCommandLineOption searchOption(QStringLiteral("search"), QStringLiteral("Text to look for."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write JSON for scripts."));
    parser.addOptions({kindOption, searchOption, json});
    // No folder is required: without one the library's own folders are listed.
    if (const std::optional<int> status = parseCommand(parser, help, words, 0, -1))
        return *status;
    // Left empty, it lets packages of all kinds through the filter below.
    std::optional<int> kind;
    if (parser.isSet(kindOption)) {
        kind = kindFromName(parser.value(kindOption));
        if (!kind)
            return usageError(help, CommandLine::tr("unknown kind '%1'").arg(parser.value(kindOption)));
    }

    // Set to failure by a missing folder or a failed scan and not set back, while the command
    // still lists what it can.
    int status = exitOk;
    content::PackageIndex index;
    if (!index.isOpen()) {
        printError(CommandLine::tr("the library's index %1 cannot be opened: %2")
                       .arg(content::PackageIndex::defaultDatabasePath(), index.errorString()));
        return exitFailure;
    }
    QStringList roots;
    // With one good folder and one missing, the good one is still listed and the exit status
    // reports the other.
    for (const QString &folder : parser.positionalArguments()) {
        if (!QFileInfo(folder).isDir()) {
            printError(CommandLine::tr("%1: no such folder").arg(platform::displayFileName(folder)));
            status = exitFailure;
            continue;
        }
        roots << platform::absoluteFileName(folder);
    }
    // The test is on the words given, not on roots: when all the named folders are missing, roots
    // is empty too, and the command must not fall back to listing the whole library.
    if (parser.positionalArguments().isEmpty())
        roots = content::libraryRoots(clientDataFolder(), index.addedFolders());
    if (roots.isEmpty())
        return status;

    // Has to come before packages() below, which answers from the index and would otherwise show
    // the state of the last scan.
    const content::PackageIndex::ScanSummary summary = index.scan(roots);
    // Not fatal: the packages the index does hold are still listed, but the command ends with a
    // failure.
    if (!summary.error.isEmpty()) {
        printError(CommandLine::tr("the library's index could not be brought up to date: %1").arg(summary.error));
        status = exitFailure;
    }
    QList<content::PackageFacts> shownPackages;
    for (const content::PackageFacts &facts : index.packages(roots)) {
        // Both filters must hold. Without --kind the first half is true at once and *kind is not
        // read.
        if ((!kind || facts.kind == *kind) && content::matchesSearch(facts, parser.value(searchOption)))
            shownPackages << facts;
    }

    if (parser.isSet(json)) {
        QJsonArray array;
        for (const content::PackageFacts &facts : shownPackages)
            array.append(toJson(facts));
        printOut(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
        return status;
    }
    // For people: one line a package, in columns. A negative width pads on the right, so "unknown"
    // gets two spaces to fill nine places; a longer text is not cut and pushes the rest of its
    // line along.
    for (const content::PackageFacts &facts : shownPackages) {
        QString line = QStringLiteral("%1  %2  %3  %4")
                           .arg(kindName(facts.kind), -9)
                           .arg(shown(facts.collection), -20)
                           .arg(shown(facts.title), -20)
                           .arg(shown(platform::displayFileName(facts.path)));
        // simplified() folds the line breaks of a problem's message into spaces, which keeps a
        // damaged package on one line.
        if (facts.damaged)
            line += QStringLiteral("  (damaged: %1)").arg(shown(facts.problem.simplified()));
        printOut(line);
    }
    return status;
}

} // namespace cli
