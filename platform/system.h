#pragma once
// Questions about the running system.
#include <QString>
#include <QtGlobal>

namespace platform {

// The program folder: the running executable's folder, with a trailing "/".
QString programFolder();

// Where the program's own files lie, each with a trailing "/".  In the build
// tree (and in a portable copy) everything sits beside the executable; an
// installed program finds its pages and help file in share/quillbox and its
// cabinet module in lib/<multiarch triplet>/quillbox under the installation
// prefix.
QString dataFolder();
QString moduleFolder();

// The user's cache folder: $XDG_CACHE_HOME, or ~/.cache where that is unset
// or relative (the XDG rules ignore a relative path).  No trailing "/".
QString cacheHome();

// True where the per-user settings folder is used (the Windows Vista and later
// branch); false in portable mode, turned on by QUILLBOX_PORTABLE=1, where the
// settings live beside the program ("yes", "true" and "on" count as 1).
bool isNewerSystem();

// The local socket's peer (a connected socket's descriptor) runs as the
// user this program runs as.
bool peerIsThisUser(qintptr socketDescriptor);

// The user's numeric id, for names that must differ between users.
uint userId();

} // namespace platform
