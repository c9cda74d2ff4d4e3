/*
 * Turns a desktop entry ID into a display name. locateEntry finds the entry's file, then
 * desktopEntryName scans it line by line and picks the best of three Name keys. An entry that is
 * missing, unreadable or nameless yields the ID without its suffix.
 */
#include "platform/desktop/desktopentry.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

namespace platform {
namespace {

// applications/foo-bar.desktop, else applications/foo/bar.desktop: a
// desktop names an entry in a sub-folder with a "-" for each "/".
QString locateEntry(const QString &desktopId)
{
    const QString direct = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (!direct.isEmpty() || !desktopId.contains(u'-'))
        return direct;
    QString nested = desktopId;
    // Each try swaps a single dash in a fresh copy: "a-b-c.desktop" is looked up as a/b-c.desktop,
    // then as a-b/c.desktop, but not as a/b/c.desktop.
    for (qsizetype dash = nested.indexOf(u'-'); dash >= 0; dash = nested.indexOf(u'-', dash + 1)) {
        QString candidate = nested;
        candidate[dash] = u'/';
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, candidate);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QString desktopEntryName(const QString &desktopId)
{
    QString fallback = desktopId;
    if (fallback.endsWith(QLatin1String(".desktop")))
        fallback.chop(8);
    QFile file(locateEntry(desktopId));
    if (desktopId.isEmpty() || file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fallback;
    // Name[de_AT], then Name[de], then Name, of the [Desktop Entry] group alone.
    const QString locale = QLocale().name();
    const QStringList keys{QStringLiteral("Name[%1]").arg(locale),
                           QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)), QStringLiteral("Name")};
    // Slots follow the order of keys, so the most specific name wins at the end, wherever its line
    // stands in the group.
    QString found[3];
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line without "=" gives -1 and one starting with it gives 0; neither has a key.
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        for (int i = 0; i < 3; ++i) {
            if (key == keys[i] && found[i].isEmpty())
                found[i] = line.mid(equals + 1).trimmed();
        }
    }
    for (const QString &name : found) {
        if (!name.isEmpty())
            return name;
    }
    return fallback;
}

} // namespace platform
