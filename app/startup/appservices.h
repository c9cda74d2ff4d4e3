#pragma once
// The outside services the windows depend on, gathered so that a test can hand
// the windows a temporary program folder, a recording shell, recorded sound
// commands and a scripted client-running check while everything else stays real.
#include "platform/desktop/shellopen.h"
#include "platform/sound/mcisound.h"

#include <QString>
#include <functional>
#include <memory>

struct AppServices
{
    // The folder of the pages and the help file, with a trailing "/": the
    // executable's own in the build tree, share/quillbox when installed.  In
    // portable mode the settings live here too.
    QString programFolder;
    // The mail client counts as running while this answers true.
    std::function<bool()> isClientRunning;
    std::shared_ptr<platform::ShellOpener> shell;
    // The sound commands of Play and Stop.
    std::shared_ptr<platform::MciSound> sound = platform::systemMciSound();
    // Help's viewer: the desktop's own even when new packages go to the client
    // under Wine, whose help viewer needs parts a fresh prefix lacks.  Unset:
    // Help goes through `shell`.
    std::shared_ptr<platform::ShellOpener> helpShell;

    // The real services: the running program's folder, the X11 title search
    // for "IncMail" and xdg-open (Wine's "start" for a client under Wine).
    static AppServices standard();
};

// The client-running check: a top-level window whose title holds "IncMail".
bool IsIncrediMailRunning();
