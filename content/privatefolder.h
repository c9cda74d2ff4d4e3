#pragma once
// The private working folder a command or a batch action unpacks a package
// into (never the window's own working folder): made fresh in
// the session's runtime folder (or the temporary folder), removed when the
// command is done with it, and locked while it lives, so that a later run
// can tell the folder of a killed run (which nothing removed) from one in use.
#include "platform/files/folderlock.h"
#include "platform/files/signalcleanup.h"

#include <QTemporaryDir>

#include <memory>

namespace content {

class PrivateWorkingFolder
{
public:
    PrivateWorkingFolder();
    // The folder goes first, then its lock and lock file.
    ~PrivateWorkingFolder();

    bool isValid() const { return m_folder.isValid() && m_lock; }
    QString path() const { return m_folder.path(); }
    QString errorString() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<platform::FolderLock> m_lock;
    // Ctrl-C or SIGTERM in the middle of an unpacking removes it too.
    std::unique_ptr<platform::CleanupOnSignal> m_onSignal, m_lockOnSignal, m_recordOnSignal;
};

// The template for a private working folder (QTemporaryDir): in the
// session's runtime folder ($XDG_RUNTIME_DIR) when there is one, which
// desktop sessions keep in memory and only the user may enter, so unpacking
// and rewriting a package costs no disk writes; else in the temporary folder.
QString workingFolderTemplate();

// Removes the private working folders that killed runs left behind (no live
// process holds them), in both places such folders are made.
void removeAbandonedWorkingFolders();

} // namespace content
