#pragma once
// The command line's texts for people (the help, the messages on stderr) in
// the user's language, from the translations the window program uses.  What
// scripts read stays as it is in every language: the lines on stdout that
// name packages and their contents, and every JSON member.
#include <QCoreApplication>

namespace cli {

// Its name is the translations' context, which lupdate takes from the class.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

} // namespace cli
