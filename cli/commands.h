#pragma once
// The subcommands of quillbox-cli.  Each takes the words after its name and
// returns the exit status; its help is printed by `--help`.
#include "cli/console.h"

#include <QStringList>

namespace cli {

struct Command
{
    CommandHelp help;
    QString summary; // one line for the overall help
    int (*run)(const CommandHelp &help, const QStringList &words);
};

int runList(const CommandHelp &help, const QStringList &words);
int runExtract(const CommandHelp &help, const QStringList &words);
int runBuild(const CommandHelp &help, const QStringList &words);
int runConvert(const CommandHelp &help, const QStringList &words);
int runExport(const CommandHelp &help, const QStringList &words);
int runLibrary(const CommandHelp &help, const QStringList &words);


// Every subcommand, in the order the overall help shows them.
const QList<Command> &commands();

} // namespace cli
