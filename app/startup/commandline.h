#pragma once
// The program's command line: an optional package to select once the window
// is up, and --help and --version, which print and end the program.  Read
// before the application object exists, so that --help works with no display.
#include <QString>
#include <QStringList>

struct CommandLine
{
    enum class Action {
        Run,         // start the window, selecting `packagePath` when given
        ShowHelp,    // print `output` to stdout and end with 0
        ShowVersion, // likewise
        Refused,     // print `output` to stderr and end with 2
    };
    Action action = Action::Run;
    // Absolute, so that a second start can hand it to the first one whatever
    // folder each was started in.  Empty when none was given.
    QString packagePath;
    QString output;
    // --no-sandbox: as root, run the preview's renderer without its sandbox.
    bool noSandbox = false;
    // --library: the library window opens beside the main window.
    bool library = false;
};

// `arguments` as main() gets them, the program's name first.
CommandLine parseCommandLine(const QStringList &arguments);

// Prints what a Help, Version or Refused command line asks for and gives the
// exit code; -1 for Run, which prints nothing.
int finishCommandLine(const CommandLine &commandLine);

// main()'s argv as strings, decoded as the system decodes file names.
QStringList commandLineArguments(int argc, char *argv[]);
