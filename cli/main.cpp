// quillbox-cli: the window program's cabinet and package operations for
// batch work and scripts.  The first word names the subcommand; each has its
// own options and --help.
#include "cli/commands.h"
#include "cli/texts.h"
#include "content/privatefolder.h"

#include "content/convertjournal.h"
#include "content/programstate.h"
#include "content/translations.h"
#include "platform/cabinet/cabinetlibrary.h"
#include "platform/files/filenames.h"
#include "platform/files/signalcleanup.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystore.h"

#include <QCoreApplication>

namespace cli {

// The table is built at the first call, and CommandLine::tr translates its texts at that moment,
// so main installs the translations before run() comes here. Later calls give the same list back,
// in the language of the first.
const QList<Command> &commands()
{
    // Each entry holds the help (name, arguments, full text), the one-line summary for the overall
    // help, and the function that runs the command. printOverallHelp lists them in this order.
    // run() finds a command by its name alone, so of two entries with the same name the first
    // would win.
    static const QList<Command> table{
        {{QStringLiteral("list"), QStringLiteral("[--json] PACKAGE..."),
          CommandLine::tr(
              "Lists the files stored in each package (name, size, date and time) and\n"
              "the collection, title and ID from its Content.ini.  A date is the\n"
              "cabinet's own local time, without a time zone; it is not UTC.\n\n"
              "  --json       write one JSON array for scripts, an object per package;\n"
              "               it gives each file's attributes, folder and compression\n"
              "               too, and the cabinet's set ID, index and totals\n"
              "  -h, --help   show this help")},
         CommandLine::tr("list the files and the description of packages"), runList},
        {{QStringLiteral("extract"), QStringLiteral("[--media [--kind KIND]] PACKAGE DIR"),
          CommandLine::tr(
              "Extracts every file of PACKAGE into DIR, which is created when missing;\n"
              "files of the same name are replaced.  Names that would land outside DIR\n"
              "are refused and named on stderr.\n\n"
              "  --media       copy only what the window's Extract copies: the sounds\n"
              "                (*.mid, *.wav) of a sound package, the pictures (*.bmp,\n"
              "                *.gif, *.jpg) of any other, from the package's top level\n"
              "  --kind KIND   the package's kind for --media (letter, ecard, sound,\n"
              "                animation, skin); by default taken from the extension:\n"
              "                .imw sound, .imi animation, .ims skin, .imf letter\n"
              "  -h, --help    show this help")},
         CommandLine::tr("extract a package's files, or only its media"), runExtract},
        {{QStringLiteral("build"), QStringLiteral("[--compression METHOD] DIR CABINET"),
          CommandLine::tr(
              "Builds CABINET from the files in DIR and its sub-folders, each stored\n"
              "under its path relative to DIR.  An existing CABINET is replaced once\n"
              "the new one is complete.\n\n"
              "  --compression METHOD   none, mszip (the default), or lzx:15 to lzx:21\n"
              "                         (the LZX window, 32 KB to 2 MB)\n"
              "  -h, --help             show this help")},
         CommandLine::tr("build a cabinet from a folder"), runBuild},
        {{QStringLiteral("convert"), QStringLiteral("--kind KIND [OPTIONS] PACKAGE...")
          , CommandLine::tr(
              "Gives each PACKAGE a new collection and title, as the window program's\n"
              "Convert does: the mail client's registry entry for the package gets the\n"
              "new values, the new package is named \"_collection-title\" (with \"#1\",\n"
              "\"#2\" ... when that name is taken) in the kind's folder of the client\n"
              "data folder, the PACKAGE itself goes to the desktop's trash once the new\n"
              "one is in place, and the new package is handed to the desktop's \"open\".\n"
              "Each package is unpacked into a private working folder; one that fails\n"
              "leaves its PACKAGE as it was and does not stop the others.\n\n"
              "  --kind KIND         letter, ecard, sound, animation or skin (required)\n"
              "  --collection TEXT   the new collection; by default each package's own\n"
              "  --title TEXT        the new title; by default each package's own\n"
              "  --no-open           do not hand the new packages to the desktop\n"
              "  --delete            delete each replaced PACKAGE instead of moving it\n"
              "                      to the trash\n"
              "  --nearest-form      write characters a package's code page cannot\n"
              "                      store in their nearest form (\"\u0141\" as \"L\");\n"
              "                      without it such a package is not converted\n"
              "  --jobs N            convert N packages at once (default 1)\n"
              "  -h, --help          show this help\n\n"
              "Each converted package is reported as \"PACKAGE -> NEW PATH\"; on a\n"
              "terminal a progress bar shows how far the batch is.  The client data\n"
              "folder is the mail client's (HKEY_CURRENT_USER\\Software\\IncrediMail\n"
              "ApplicationPath), else Quillbox's own library folder.")},
         CommandLine::tr("give packages a new collection and title"), runConvert},
        {{QStringLiteral("export"), QStringLiteral("--format FORMAT [--out DIR] [--json] PACKAGE..."),
          CommandLine::tr(
              "Writes each PACKAGE as a standard document that other mail clients and\n"
              "browsers open, named after its collection and title; an existing file\n"
              "is never replaced (\"NAME (2)\" is written instead).  The mail client's\n"
              "private markers are resolved, and scripts, event handlers and anything\n"
              "the page would fetch from elsewhere are left out and named on stderr.\n"
              "One package that fails does not stop the others.\n\n"
              "  --format FORMAT   html (one web page, its pictures inside it), eml (a\n"
              "                    mail template: the page with its pictures as inline\n"
              "                    parts, a sound attached) or folder (the page and its\n"
              "                    pictures side by side, as stationery)\n"
              "  --out DIR         the folder to write into (default: the current one)\n"
              "  --json            write one JSON array for scripts, an object per\n"
              "                    package: package, path, dropped, error\n"
              "  -h, --help        show this help\n\n"
              "Each exported package is reported as \"PACKAGE -> PATH\".")},
         CommandLine::tr("write packages as web pages, mail templates or folders"), runExport},
        {{QStringLiteral("library"), QStringLiteral("[--kind KIND] [--search TEXT] [--json] [FOLDER...]"),
          CommandLine::tr(
              "Lists every package of the collection with its kind, collection, title\n"
              "and path, from the index the window program's library keeps; packages\n"
              "new or changed since are read first, and those gone are forgotten.\n"
              "The collection is the kind folders of the mail client's data folder and\n"
              "of Quillbox's own library folder, and the folders added in the library\n"
              "window; with FOLDER, only the packages in and under each FOLDER.  A\n"
              "damaged package is listed with what is wrong with it.\n\n"
              "  --kind KIND     only packages of KIND (letter, ecard, sound,\n"
              "                  animation, skin)\n"
              "  --search TEXT   only packages whose collection, title or file name\n"
              "                  holds TEXT, letter case ignored\n"
              "  --json          write one JSON array for scripts, an object per\n"
              "                  package: path, kind, collection, title, id, size,\n"
              "                  modified, damaged, problem\n"
              "  -h, --help      show this help\n\n"
              "The index lies in $XDG_CACHE_HOME/quillbox/library.sqlite.")},
         CommandLine::tr("list the whole collection from the library's index"), runLibrary},
    };
    return table;
}

namespace {

void printOverallHelp()
{
    QString text = CommandLine::tr("Usage: %1 COMMAND [OPTIONS] ARGUMENTS...\n\n"
                                  "Lists, extracts, builds and converts the content packages of the\n"
                                  "IncrediMail mail client, as the Quillbox window program does.\n\n"
                                  "Commands:\n")
                       .arg(QLatin1String(programName));
    // The width -9 pads the name on the right to nine characters, so the summaries line up: "list"
    // gets five spaces and "convert" two, and each summary starts after twelve characters. A name
    // longer than nine is not cut; it would push its own summary to the right.
    for (const Command &command : commands())
        text += QStringLiteral("  %1 %2\n").arg(command.help.name, -9).arg(command.summary);
    // Scripts may rely on the exit statuses named here; a change to the exit constants must change
    // this text and its translations too.
    text += CommandLine::tr("\n  -h, --help   show this help\n"
                           "  --version    show the version\n\n"
                           "'%1 COMMAND --help' describes a command.  Exit status: 0 when all\n"
                           "went well, 1 when something failed, 2 for a wrong command line.")
                .arg(QLatin1String(programName));
    printOut(text);
}

// Takes the words after the program's name and returns the exit status. The first word decides:
// options after a command's name belong to that command, so "list --help" goes to runList
// untouched.
int run(const QStringList &arguments)
{
    // This check has to come before first() below, which must not be called on an empty list. A
    // bare call counts as a wrong command line, not as a request for help.
    if (arguments.isEmpty()) {
        printError(CommandLine::tr("missing command"));
        printHint(QString());
        return exitUsage;
    }
    const QString &first = arguments.first();
    // These words count only in first place. A word after "-h" or "--help" is ignored, so "--help
    // list" prints the overall help, while "help list" prints the help of list.
    if (first == u"-h" || first == u"--help" || first == u"help") {
        // "help COMMAND" is that command's own help, as git and apt give it.
        if (first == u"help" && arguments.size() > 1) {
            // "help list" ends up as runList with the single argument "--help", the same as "list
            // --help", so a command needs no second way to show its help. Words after the second
            // are dropped.
            for (const Command &command : commands()) {
                if (command.help.name == arguments.at(1))
                    return command.run(command.help, {QStringLiteral("--help")});
            }
            // A mistyped name after "help" is a usage error and does not fall back to the overall
            // help, so a script can tell the two apart by the exit status.
            printError(CommandLine::tr("unknown command '%1'").arg(arguments.at(1)));
            printHint(QString());
            return exitUsage;
        }
        printOverallHelp();
        return exitOk;
    }
    if (first == u"--version") {
        // Not passed through tr, as scripts may read this line: the name, a space and the version,
        // the same in every language.
        printOut(QStringLiteral("%1 %2").arg(QLatin1String(programName), QLatin1String(versionText)));
        return exitOk;
    }
    // The comparison is exact: "List" or "conv" match nothing and end in the error below.
    for (const Command &command : commands()) {
        // The command gets the words after its own name, so "extract a.imw out" hands over "a.imw"
        // and "out". What it returns becomes the exit status of the program.
        if (command.help.name == first)
            return command.run(command.help, arguments.mid(1));
    }
    // No entry matched. An option of a command put in first place, such as "--json", ends here
    // too, since it must follow the command's name.
    printError(CommandLine::tr("unknown command '%1'").arg(first));
    printHint(QString());
    return exitUsage;
}

} // namespace

} // namespace cli

// The order of the steps matters: arguments before Qt, translations before the command table is
// built, leftovers of killed runs before new work. The clearing and the replay come before run()
// looks at the words, so they also happen for "--help" or a mistyped command.
int main(int argc, char *argv[])
{
    // Byte for byte, before Qt decodes them: a package named in the Windows
    // code page still names its file (filenames.h).
    const QStringList arguments = platform::decodeArguments(argc, argv);
    // Qt keeps a reference to argc and may take options it knows itself out of argv, so both must
    // outlive app, and the commands work from the list decoded above instead.
    QCoreApplication app(argc, argv);
    // Qt builds its application-specific folders from this name, so a new name would move whatever
    // is kept in them.
    QCoreApplication::setApplicationName(QLatin1String(cli::programName));
    QCoreApplication::setApplicationVersion(QLatin1String(versionText));
    // Help and messages in the user's language; what scripts read stays.
    installTranslations(app);
    // A named object, so that it lives until main returns and covers the replay as well as the
    // command. Locals are destroyed in reverse order, so it also outlives the cabinet module held
    // below.
    const cli::StderrCabinetMessages messages;
    // The component loads the module for each operation and releases it
    // after; held here as well, a batch of packages maps and links it once
    // instead of several times per package.  A missing module is still
    // reported by each operation.
    const platform::CabinetLibrary heldModule(platform::CabinetLibrary::defaultPath());
    // Killed runs leave their private folders (tens of megabytes each) in
    // the runtime folder, which lives in memory: the next run clears them.
    content::removeAbandonedWorkingFolders();
    // Comes before any command can start, so the signal handling is in place when a BatchProgress
    // registers the text that erases its bar.
    platform::installSignalCleanup();
    // A convert killed after writing the registry, before its package was in
    // place, left the old values in its journal: they go back first.
    for (const QString &folder : cli::journalFolders())
        content::replayConvertJournals(folder, *platform::defaultRegistryStore());
    // The replay above has to come first: a convert records the values it finds as the old ones,
    // and would otherwise take those of a killed run for them. mid(1) drops the program's own
    // name; with nothing after it the list is empty and run() reports the missing command.
    return cli::run(arguments.mid(1));
}
