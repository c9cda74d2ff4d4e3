// export: each package as a web page, a mail template or a stationery folder
// (content/exportpackage.h), each on its own: one that fails is named and the
// others go on.
#include "cli/commands.h"
#include "content/privatefolder.h"
#include "cli/texts.h"

#include "content/exportpackage.h"
#include "content/kinds.h"
#include "platform/files/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// One package's outcome. When the export is never reached, only result.error is filled and the
// rest of the result keeps its defaults; runExport tells success from failure by result.exported,
// not by an empty error.
struct Exported
{
    QString package;
    content::ExportResult result;
};

// Checks the file, unpacks it into a private folder, reads its description there and hands both to
// exportPackage. Each step that fails returns at once with its reason in result.error, so the
// caller can go on to the next package.
Exported exportOne(const QString &given, content::ExportFormat format, const QString &target)
{
    Exported exported{platform::displayFileName(given), {}};
    // The work uses the absolute path, while the messages keep the name as it was given.
    const QString path = platform::absoluteFileName(given);
    if (const QString problem = packageFileProblem(path); !problem.isEmpty()) {
        exported.result.error = problem;
        return exported;
    }
    // Must outlive the exportPackage call below, which reads the unpacked files from this folder.
    content::PrivateWorkingFolder working;
    if (!working.isValid()) {
        exported.result.error = CommandLine::tr("cannot create a private working folder: %1").arg(working.errorString());
        return exported;
    }
    // A file whose name was refused is named by the component and is no
    // part of the export; a package that cannot be read is not exported.
    if (const QString problem = unpackPackage(path, working.path(), false); !problem.isEmpty()) {
        exported.result.error = problem;
        return exported;
    }
    const PackageDescription description = readDescription(working.path());
    content::ExportRequest request;
    // An extension that names no kind counts as a letter here, so an oddly named package is still
    // exported.
    request.kind = kindFromExtension(path).value_or(content::kindLetter);
    request.packageFolder = working.path();
    request.format = format;
    request.targetFolder = target;
    request.collection = description.collection;
    request.title = description.title;
    request.packageName = QFileInfo(path).fileName();
    exported.result = content::exportPackage(request);
    return exported;
}

// A failure's line, naming the package once, as the command line gave it:
// the component's messages name it by its bare name in quotes.
QString failureLine(const QString &given, const QString &error)
{
    // For "in/x.pkg" this is "x.pkg" with its quotes, seven characters, which is the length cut
    // off below.
    const QString quoted = u'"' + QFileInfo(given).fileName() + u'"';
    // The quoted name at the start gives way to the bare given name: "x.pkg" is damaged becomes
    // in/x.pkg is damaged. This test comes before contains(), which would match as well but keep
    // the quotes.
    if (error.startsWith(quoted))
        return given + error.mid(quoted.size());
    // Further inside the message the quotes stay and only the name between them grows to the given
    // one.
    if (error.contains(quoted))
        return QString(error).replace(quoted, u'"' + given + u'"');
    // A message that already opens with the given name would otherwise name the package twice.
    if (error.startsWith(given))
        return error;
    return given + QStringLiteral(": ") + error;
}

} // namespace

int runExport(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("The format."), QStringLiteral("FORMAT"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The folder."), QStringLiteral("DIR"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write JSON for scripts."));
    parser.addOptions({formatOption, outOption, json});
    // At least one package is needed. A status that comes back ends the command before any option
    // is looked at.
    if (const std::optional<int> status = parseCommand(parser, help, words, 1, -1))
        return *status;
    if (!parser.isSet(formatOption))
        return usageError(help, CommandLine::tr("--format is required"));
    const std::optional<content::ExportFormat> format = content::exportFormatNamed(parser.value(formatOption));
    if (!format)
        return usageError(help, CommandLine::tr("unknown format '%1'").arg(parser.value(formatOption)));
    // Without --out the exports go to the current folder. A named folder has to exist already: it
    // is checked once, before the first package is unpacked, and is not created here.
    const QString target = parser.isSet(outOption) ? parser.value(outOption) : QDir::currentPath();
    if (!QFileInfo(target).isDir()) {
        printError(CommandLine::tr("%1: no such folder").arg(target));
        return exitFailure;
    }

    int failures = 0;
    QJsonArray listing;
    for (const QString &package : parser.positionalArguments()) {
        const Exported exported = exportOne(package, *format, QFileInfo(target).absoluteFilePath());
        const content::ExportResult &result = exported.result;
        // The entry is added before the failure branch below leaves the loop, so a failed package
        // is listed too, with a null path and its error; an exported one has its path and a null
        // error.
        if (parser.isSet(json)) {
            listing << QJsonObject{{QStringLiteral("package"), exported.package},
                                   {QStringLiteral("path"), result.exported ? QJsonValue(result.path) : QJsonValue()},
                                   {QStringLiteral("dropped"), QJsonArray::fromStringList(result.dropped)},
                                   {QStringLiteral("error"), result.exported ? QJsonValue() : QJsonValue(result.error)}};
        }
        // Failures go to stderr with --json as well, which leaves stdout to the JSON alone.
        if (!result.exported) {
            ++failures;
            printError(failureLine(exported.package, result.error));
            continue;
        }
        if (!parser.isSet(json))
            printOut(QStringLiteral("%1 -> %2").arg(exported.package, result.path));
        // Files left out are only reported: the package still counts as exported and the exit
        // status does not change.
        for (const QString &dropped : result.dropped)
            printError(CommandLine::tr("%1: left out: %2").arg(exported.package, dropped));
    }
    // One array for the whole run, printed after the loop. Indented JSON ends with a line break,
    // which trimmed() takes off.
    if (parser.isSet(json))
        printOut(QString::fromUtf8(QJsonDocument(listing).toJson(QJsonDocument::Indented)).trimmed());
    if (failures == 0)
        return exitOk;
    // With three packages and one failure this reads "1 of 3 packages were not exported", and the
    // command fails although two exports were written.
    printError(CommandLine::tr("%1 of %2 packages were not exported").arg(failures).arg(parser.positionalArguments().size()));
    return exitFailure;
}

} // namespace cli
