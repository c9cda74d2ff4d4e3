#pragma once
// The rules for registry key and value names that every registry store
// shares: "\" between the names of a key, letter case ignored.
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

} // namespace platform
