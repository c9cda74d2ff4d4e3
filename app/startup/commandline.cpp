/*
 * Turns argv into a CommandLine and, when the program is not to run, prints the text and gives the
 * exit code. The strings from commandLineArguments go to parseCommandLine, which settles the
 * action, and finishCommandLine maps that action to a stream and a code. Parsing prints nothing
 * and ends nothing itself; the text waits in the result's output.
 */
#include "app/startup/commandline.h"

#include "content/programstate.h"
#include "platform/files/filenames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Written by hand, as the options registered in parseCommandLine carry no descriptions: an option
// added there needs its line here too.
QString helpText(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 [PACKAGE]\n"
               "Preview, rename and repack the content packages of the IncrediMail mail client.\n"
               "\n"
               "PACKAGE is selected as if it had been picked with Select; its kind comes from its\n"
               "extension: .imf Letter (Ecard when its folder is named Ecard), .imw Sound,\n"
               ".imi Animation, .ims Skin.  When Quillbox already runs, that window is raised\n"
               "and selects PACKAGE instead.\n"
               "\n"
               "Options:\n"
               "  -h, --help     Show this help and exit.\n"
               "  -v, --version  Show the version and exit.\n"
               "  --library      Open the library of every package beside the window, as\n"
               "                 Ctrl+L does (in the Quillbox that already runs, if one does).\n"
               "  --no-sandbox   As root, show packages with the web renderer's sandbox\n"
               "                 switched off (it cannot run as root).  Quillbox refuses\n"
               "                 to run as root without it: a hostile package could then\n"
               "                 take over the system.\n")
        .arg(program);
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Makes -library mean --library; by default Qt would read it as a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption noSandbox(QStringLiteral("no-sandbox"));
    const QCommandLineOption library(QStringLiteral("library"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(noSandbox);
    parser.addOption(library);
    parser.addPositionalArgument(QStringLiteral("package"), QString());

    const QString program = arguments.isEmpty() ? QStringLiteral("quillbox")
                                                : QFileInfo(arguments.first()).fileName();
    CommandLine result;
    // parse() only records an error, whereas process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Refused;
        result.output = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, parser.errorText());
        return result;
    }
    // Help wins over version, and both come before the package count: "a.imf b.imf --help" shows
    // the help. An unknown option is refused even beside --help.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.output = helpText(program);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.output = QStringLiteral("Quillbox %1\n").arg(QLatin1String(versionText));
        return result;
    }
    result.noSandbox = parser.isSet(noSandbox);
    result.library = parser.isSet(library);
    const QStringList packages = parser.positionalArguments();
    if (packages.size() > 1) {
        result.action = CommandLine::Action::Refused;
        result.output = QStringLiteral("%1: one package at a time\nTry '%1 --help'.\n").arg(program);
        return result;
    }
    // An empty argument counts as no package. The path is worked out as text, so the file need not
    // exist: started in /tmp, "../a.imf" becomes "/a.imf".
    if (!packages.isEmpty() && !packages.first().isEmpty())
        result.packagePath = QDir::cleanPath(QFileInfo(packages.first()).absoluteFilePath());
    return result;
}

QStringList commandLineArguments(int argc, char *argv[])
{
    // Byte for byte: a package named in the Windows code page still names
    // its file (filenames.h).
    return platform::decodeArguments(argc, argv);
}

int finishCommandLine(const CommandLine &commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        // Negative, so it cannot be taken for an exit code; main() goes on only when the result is
        // below 0.
        return -1;
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Refused:
        std::fputs(commandLine.output.toLocal8Bit().constData(), stderr);
        return 2;
    }
    // Reached only when the action holds none of the listed values; it ends like a refusal but
    // prints nothing.
    return 2;
}
