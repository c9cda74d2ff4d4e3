#include "cabinet/storedname.h"

#include "platform/codepage1252.h"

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
    if (platform::codepage1252::canEncode(name))
        return {platform::codepage1252::encode(name), false};
    return {name.toUtf8(), true};
}

StoredName::Refusal StoredName::relativePath(const QString &name, QString &path)
{
    QString text = name;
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
    path = kept.join(QLatin1Char('/'));
    return Refusal::None;
}

QString StoredName::describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::Absolute:
        return QStringLiteral("it is an absolute path");
    case Refusal::DriveLetter:
        return QStringLiteral("it names a drive");
    case Refusal::LeavesTarget:
        return QStringLiteral("it leads out of the target folder");
    case Refusal::NoFileName:
        return QStringLiteral("it names no file");
    }
    return {};
}
