/*
 * Collects the collection, display name and ID from the Content.ini entry of a map of file names
 * to bytes, matching keys at the start of trimmed lines whatever section they stand in. A later
 * duplicate wins; a key not found leaves its field null.
 */
#pragma once
// The values a test package carries.
#include "content/selectpackage.h"

#include <QStringList>
#include <optional>

struct ContentIniValues
{
    QString collection, display, id;
};

// The [General] values of a test package's plain ASCII Content.ini.
template <typename Files>
ContentIniValues parseContentIni(const Files &files)
{
    ContentIniValues values;
    for (const auto &[name, bytes] : files) {
        if (name.compare("Content.ini", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &line : bytes.split('\n')) {
            const QString text = QString::fromLatin1(line).trimmed();
            if (text.startsWith("Collection="))
                values.collection = text.mid(11);
            else if (text.startsWith("Display="))
                values.display = text.mid(8);
            else if (text.startsWith("ID="))
                values.id = text.mid(3);
        }
    }
    return values;
}
