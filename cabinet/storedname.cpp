/*
 * Converts names between stored bytes and QString, resolves a name to a path below a target
 * folder, and prepares names for writing or for messages. The path check works on the text alone
 * and never looks at the disk. Its Refusal can be handed to describe for wording.
 */
#include "cabinet/storedname.h"

#include "platform/files/codepage1252.h"

#include <QCoreApplication>
#include <QStringList>

QString StoredName::decode(const char *bytes, uint16_t attributes)
{
    if (!bytes)
        return {};
    if (attributes & kUtf8Attribute)
        return QString::fromUtf8(bytes);
    return platform::codepage1252::decode(QByteArrayView(bytes));
}

StoredName::Encoded StoredName::encode(const QString &name)
{
    // The flag returned here has to reach the stored attributes as kUtf8Attribute, because decode
    // picks the character set from that bit alone.
    if (platform::codepage1252::canEncode(name))
        return {platform::codepage1252::encode(name), false};
    return {name.toUtf8(), true};
}

StoredName::Refusal StoredName::relativePath(const QString &name, QString &path)
{
    QString text = name;
    // Unifying the separators first lets the checks below look for "/" only.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "/x", and "\\server\x" which became "//server/x".
    if (text.startsWith(QLatin1Char('/')))
        return Refusal::Absolute;
    // "C:\x" and the drive-relative "C:x" both name another drive's files.
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter())
        return Refusal::DriveLetter;
    QStringList kept;
    const QStringList parts = text.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // The test runs at each step, not on the final result: "a/../b" gives "b", but
            // "a/../../b" is refused at its second ".." even though a name follows.
            if (kept.isEmpty())
                return Refusal::LeavesTarget;
            kept.removeLast();
            continue;
        }
        kept << part;
    }
    // "a/..", "." and "dir/" name the folder itself or nothing at all.
    if (kept.isEmpty() || text.endsWith(QLatin1Char('/')))
        return Refusal::NoFileName;
    // The output is assigned only on success; after a refusal the caller's path keeps its old
    // value.
    path = kept.join(QLatin1Char('/'));
    return Refusal::None;
}

QString StoredName::describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::Absolute:
        return QCoreApplication::translate("TCABFile", "it is an absolute path");
    case Refusal::DriveLetter:
        return QCoreApplication::translate("TCABFile", "it names a drive");
    case Refusal::LeavesTarget:
        return QCoreApplication::translate("TCABFile", "it leads out of the target folder");
    case Refusal::NoFileName:
        return QCoreApplication::translate("TCABFile", "it names no file");
    }
    return {};
}

namespace {

constexpr char16_t kFirstPrintable = 0x20;
// Unicode's Control Pictures block shows control character c as U+2400 + c.
constexpr char16_t kControlPictures = 0x2400;
// Longer names are shortened for a message; the box must stay on screen.
constexpr qsizetype kDisplayedNameLength = 120;

} // namespace

QString StoredName::withoutControlCharacters(const QString &path)
{
    QString result = path;
    for (QChar &c : result) {
        // Each replacement is one for one, so the length stays the same, and "/" (0x2F) is above
        // the limit, so folders stay intact.
        if (c.unicode() < kFirstPrintable)
            c = QLatin1Char('_');
    }
    return result;
}

QString StoredName::forDisplay(const QString &name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("TCABFile", "an empty name");
    QString shown = name;
    // A 200-character name becomes its first 60, an ellipsis and its last 60, 121 in all, so the
    // file's extension usually stays visible.
    if (shown.size() > kDisplayedNameLength) {
        const qsizetype half = kDisplayedNameLength / 2;
        shown = shown.left(half) + QChar(0x2026) + shown.right(half);
    }
    for (QChar &c : shown) {
        // A line feed (0x0A) becomes U+240A, so a name cannot break the message into extra lines.
        if (c.unicode() < kFirstPrintable)
            c = QChar(static_cast<char16_t>(kControlPictures + c.unicode()));
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}
