#pragma once
// Folders a program unpacks into and must not leave behind when it is
// interrupted (Ctrl-C, SIGTERM from a file manager or a session ending,
// SIGHUP when its terminal goes).  A package can unpack to a gigabyte, and
// the runtime folder such copies lie in is memory.  On those signals the
// registered folders are removed with system calls that are safe in a
// signal handler, and the signal then ends the process as it would have.
//
// A folder (or a file, such as a folder's lock file) is registered for as
// long as a CleanupOnSignal for it lives; they go in the order registered.
#include <QString>

namespace platform {

// Installs the handlers once; later calls do nothing.
void installSignalCleanup();

// Removes the registered folders now; safe in a signal handler of the
// program's own (a time limit that ends it with _exit).
void removeRegisteredFolders();

// Text such a signal writes to `fd` before the program ends (the erasure of
// a progress bar, so that the shell's prompt starts on a clean line); null
// for none.  `text` must live for as long as it is set.
void setSignalFarewell(int fd, const char *text);

class CleanupOnSignal
{
public:
    explicit CleanupOnSignal(const QString &path);
    ~CleanupOnSignal();
    CleanupOnSignal(const CleanupOnSignal &) = delete;
    CleanupOnSignal &operator=(const CleanupOnSignal &) = delete;

private:
    int m_slot = -1;
};

} // namespace platform
