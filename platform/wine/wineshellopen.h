#pragma once
// The hand-over to a mail client that runs under Wine: the file goes to
// Wine's "start", which opens it with the Windows program the prefix
// associates with its extension, as the shell's "open" does on Windows.
#include "platform/desktop/shellopen.h"
#include "platform/wine/wineprefix.h"

#include <memory>

namespace platform {

// "wine start /unix PATH" for the prefix, started detached with an argument
// list, never through a shell.
class WineShellOpener : public ShellOpener
{
public:
    explicit WineShellOpener(WinePrefix prefix);

    bool open(const QString &path, quintptr ownerWindow) override;

    // The program and arguments open() starts for `path`.
    QStringList command(const QString &path) const;

private:
    WinePrefix m_prefix;
};

// Wine's "start" when a prefix is in use (activeWinePrefix()), the
// desktop's opener otherwise.
std::shared_ptr<ShellOpener> handOverShellOpener(Asking asking = Asking::Waiting);

} // namespace platform
