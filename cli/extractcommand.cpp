// extract: every file of a package through the cabinet component, or with
// --media only what the window's Extract copies for the package's kind.
#include "cli/commands.h"
#include "cli/texts.h"

#include "content/privatefolder.h"
#include "cabinet/cabfiles.h"
#include "platform/files/filenames.h"
#include "content/kinds.h"
#include "content/workfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace cli {

namespace {

// The package's media by the kind's masks, in the order Extract copies them;
// only the top level of the package counts, as in the window.
QString copyMedia(const QString &package, int kind, const QString &target)
{
    // Holds the whole unpacked package until the copying is done; only files that match a mask
    // reach the target.
    content::PrivateWorkingFolder working;
    if (!working.isValid())
        return CommandLine::tr("cannot create a private working folder: %1").arg(working.errorString());
    // A package that does not unpack ends the work here, before anything is copied.
    if (const QString problem = unpackPackage(package, working.path()); !problem.isEmpty())
        return problem;
    QStringList notCopied;
    for (const char *mask : content::contentKind(kind).extractMasks) {
        // A file that cannot be copied does not stop the others. The failures of all masks are
        // gathered into one message, each name followed by its reason in brackets.
        for (const content::CopyReport::Failure &failure :
             content::CopyFiles(working.path(), target, QString::fromLatin1(mask)).failed)
            notCopied.append(QStringLiteral("%1 (%2)").arg(platform::displayFileName(failure.name), failure.reason));
    }
    // The three texts go to a single arg() call, which fills the places in one pass, so a file
    // name that itself contains "%3" is left as it is.
    if (!notCopied.isEmpty())
        return CommandLine::tr("%1: not copied to %2: %3")
            .arg(platform::displayFileName(package), platform::displayFileName(target), notCopied.join(QStringLiteral(", ")));
    return QString();
}

} // namespace

int runExtract(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption media(QStringLiteral("media"),
                                   QStringLiteral("Copy only the pictures, or the sounds of a sound package."));
    const QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("The package's kind."),
                                       QStringLiteral("KIND"));
    parser.addOption(media);
    parser.addOption(kindOption);
    if (const std::optional<int> status = parseCommand(parser, help, words, 2, 2))
        return *status;
    const QString package = parser.positionalArguments().at(0);
    const QString target = parser.positionalArguments().at(1);

    // Stays empty for a plain extract, which takes the files whatever the kind; only copyMedia
    // needs it.
    std::optional<int> kind;
    if (parser.isSet(kindOption) && !parser.isSet(media))
        return usageError(help, QStringLiteral("--kind applies only with --media"));
    // A kind named on the command line goes before the extension. The check above has made sure
    // that --media is set as well.
    if (parser.isSet(kindOption)) {
        kind = kindFromName(parser.value(kindOption));
        if (!kind)
            return usageError(help, CommandLine::tr("unknown kind '%1'").arg(parser.value(kindOption)));
    } else if (parser.isSet(media)) {
        // Unlike export, no kind is assumed when the extension tells nothing: the kind chooses the
        // masks, so a wrong guess would copy the wrong files.
        kind = kindFromExtension(package);
        if (!kind)
            return usageError(help, CommandLine::tr("cannot tell the kind of %1 from its extension; name it with --kind")
                                        .arg(package));
    }

    // Checked before the target is created, so a package refused here leaves no new folder behind.
    if (const QString problem = packageFileProblem(package); !problem.isEmpty()) {
        printError(problem);
        return exitFailure;
    }
    if (!TCABFile::CreateFolderPath(platform::absoluteFileName(target))) {
        printError(CommandLine::tr("%1: cannot create the folder").arg(platform::displayFileName(target)));
        return exitFailure;
    }
    // With --media set, one of the two branches above has filled kind or has returned, so *kind
    // has a value here. Without --media the package is unpacked straight into the target.
    const QString problem = parser.isSet(media) ? copyMedia(package, *kind, target) : unpackPackage(package, target);
    if (!problem.isEmpty()) {
        printError(problem);
        return exitFailure;
    }
    return exitOk;
}

} // namespace cli
