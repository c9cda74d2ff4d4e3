#pragma once
// Routines that act on the files of one folder chosen by a wildcard mask, and
// the line-by-line rewrite of a text file.  None descends into sub-folders.
// A failed delete or rename is simply not counted; a failed copy is reported
// with its reason, since the copies are the user's.  Paths use the
// platform's separator.
#include "platform/files/textencoding.h"
#include "platform/files/winfiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace content {

// Path with the platform separator appended, unless it is empty or already
// ends in one.
QString AddBackslash(const QString &path);

// Appends the bare names of the entries directly in `folder` that match `mask`
// (sub-folders included), in the order the file system returns them.  False,
// with `list` untouched, when `folder` is not an existing folder.
bool FindFiles(const QString &folder, const QString &mask, QStringList &list);

// Deletes the matching files (never sub-folders, never read-only files);
// returns how many were deleted.
int DeleteFiles(const QString &folder, const QString &mask);

// Gives every matching file whose name holds "~" the name with "_" in its
// place (never replacing an existing file), rewriting the folder's
// "Flavor.htm" and "Content.ini" after each such rename.  Throws
// platform::PlatformError when a rewrite fails.
void RenameTildeFiles(const QString &folder, const QString &mask);

// Replaces every "~" by "_" in the folder's "Flavor.htm" and "Content.ini"
// (found whatever their letter case); a missing one is skipped.  The folder
// is the working folder, passed in by its one owner, the program state.
void RewriteTildeReferences(const QString &folder);

// What a copy of matching files did: how many were copied, and each file
// that was not, with the reason in the user's words.
struct CopyReport
{
    int copied = 0;
    struct Failure
    {
        QString name;
        QString reason;
    };
    QList<Failure> failed;
};

// Copies the matching files, replacing existing targets.  A missing target
// folder copies nothing, and every match is then a failure.
CopyReport CopyFiles(const QString &sourceFolder, const QString &targetFolder, const QString &mask);

// Why a file was not copied, beside the system's own error texts.
inline constexpr char copyNotAFileReason[] = QT_TRANSLATE_NOOP("content", "it is not a regular file");
inline constexpr char copyTargetFolderReason[] = QT_TRANSLATE_NOOP("content", "a folder of that name is in the way");
inline constexpr char copyTargetReadOnlyReason[] = QT_TRANSLATE_NOOP("content", "the file there is read-only");

// A copy failure in the user's words.
QString copyFailureText(const platform::CopyFailure &failure);

// One line of text, without its line end, in; its replacement out.
using LineTransform = std::function<QString(const QString &line)>;

// Rewrites folder/stem.extension (found whatever its letter case) line by
// line.  The file is decoded in the encoding it is in (Windows-1252, UTF-8
// with or without its mark, UTF-16LE with its mark) and written back in that
// encoding, never another; a plain ASCII file becomes `asciiBecomes`
// (Windows-1252, what the mail client reads, unless the caller knows
// better).  New text the encoding cannot hold is an error.  A line ends at LF or CR LF, any
// other CR is dropped, and every written line ends in CR LF.  A Ctrl-Z ends
// the text: it and whatever follows it are kept byte for byte after the
// rewritten lines.  The new text is written beside the file and renamed over
// it.  Throws platform::PlatformError when the file cannot be read, is
// read-only, or the new text cannot take its place; the file is then left
// unchanged.
void RewriteTextFile(const QString &folder, const QString &stem, const QString &extension,
                     const LineTransform &transform,
                     platform::TextEncoding asciiBecomes = platform::TextEncoding::Windows1252);

// Literal, case-sensitive replacement of every occurrence of `search`, left to
// right, without overlap; the replaced text is not searched again.  An empty
// `search` never matches.
QByteArray ReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement);
QString ReplaceAll(const QString &text, const QString &search, const QString &replacement);

// The path of the file `name` in `folder`, matched ignoring letter case as the
// mail client's own file system does; empty when there is no such file (a
// folder of that name does not count).
QString findKnownFile(const QString &folder, const QString &name);

} // namespace content
