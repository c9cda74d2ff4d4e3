#pragma once
// The rules every registry store shares: for key and value names, "\"
// between the names of a key, letter case ignored; for string values stored
// as hex(...), their bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

// The key with single "\" between its names and none at either end.
inline QString normalizedRegistryKey(QStringView key)
{
    QStringList parts;
    for (QStringView part : key.split(u'\\', Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts.join(u'\\');
}

inline bool sameRegistryName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when `key` is `stored` or one of the keys above it ("" is the hive).
inline bool isRegistryKeyAtOrAbove(QStringView key, QStringView stored)
{
    if (key.isEmpty())
        return true;
    if (stored.size() < key.size() || !sameRegistryName(stored.first(key.size()), key))
        return false;
    return stored.size() == key.size() || stored[key.size()] == u'\\';
}

// The bytes of a hex(...) value's comma-separated list; an item that is not
// a byte is skipped.
inline QByteArray bytesFromHexList(QStringView hexList)
{
    QByteArray bytes;
    for (QStringView item : hexList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint byte = item.trimmed().toUInt(&ok, 16);
        if (ok && byte <= 0xFF)
            bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

// A string value's text without the terminating NULs it is stored with.
inline QString withoutTrailingNuls(QString text)
{
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace platform
