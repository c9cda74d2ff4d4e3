/*
 * scratch.h - a scratch folder for the harnesses that work on real files,
 * emptied before every input.
 */
#ifndef QUILLBOX_FUZZ_SCRATCH_H
#define QUILLBOX_FUZZ_SCRATCH_H

#include "fuzzcheck.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

namespace fuzzsupport {

// The folder is made on the first call and shared by later ones, so a new call wipes what an
// earlier caller wrote there.
inline QString freshScratch()
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    QDir root(dir.path());
    for (const QString &name : root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = root.filePath(name);
        // A link to a folder also answers isDir; it is removed as a link, so that the folder it
        // points to keeps its contents.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    return dir.path();
}

// Sorted by name, so callers can compare the result with a fixed list.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline void writeBytes(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
}

// A file that cannot be opened reads as empty.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fuzzsupport

#endif
