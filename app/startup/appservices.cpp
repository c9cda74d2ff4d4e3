#include "app/startup/appservices.h"

#include "platform/desktop/windowlist.h"
#include "platform/system.h"
#include "platform/wine/wineshellopen.h"

bool IsIncrediMailRunning()
{
    return platform::FindWindowByTitle(QStringLiteral("IncMail")) != 0;
}

AppServices AppServices::standard()
{
    // The window asks the desktop in the background: a slow desktop must not
    // freeze it between a Convert and the hand-over of its package.
    return AppServices{platform::dataFolder(), IsIncrediMailRunning,
                       platform::handOverShellOpener(platform::Asking::InTheBackground), platform::systemMciSound(),
                       platform::defaultShellOpener(platform::Asking::InTheBackground)};
}
