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
    return AppServices{platform::dataFolder(), IsIncrediMailRunning, platform::handOverShellOpener(),
                       platform::systemMciSound(), platform::defaultShellOpener()};
}
