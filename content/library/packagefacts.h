#pragma once
// What the library knows of one package, read from the package itself.
#include <QString>

namespace content {

struct PackageFacts
{
    QString path;       // absolute
    int kind = -1;      // by its name, as Select takes a package given by path
    QString collection; // [General] of its Content.ini
    QString title;
    QString id;
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch
    // The package could not be read whole (cut short, a bad checksum, not a
    // cabinet, beyond the limits); `problem` says why.  A problem without
    // damage was the machine's (a full disk): the package is read again.
    bool damaged = false;
    QString problem;

    QString fileName() const;
};

// Reads `path` whole into a private folder of its own, which goes after: the
// description comes from its Content.ini, and a package any part of which
// cannot be read is damaged.  The cabinet component's warnings stay with the
// calling thread.
PackageFacts readPackageFacts(const QString &path);

// Whether `text` is in the package's collection, title or file name, letter
// case ignored; every package matches an empty text.
bool matchesSearch(const PackageFacts &facts, const QString &text);

// Whether a file name is a package's: .imf, .imw, .imi or .ims in any case.
bool isPackageFileName(const QString &name);

} // namespace content
