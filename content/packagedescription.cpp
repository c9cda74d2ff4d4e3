/*
 * Reads three values from one section of the Content.ini in a folder; without that file all three
 * come back empty, and a missing key falls back to the empty string passed as its default.
 */
#include "content/packagedescription.h"

#include "content/kinds.h"
#include "content/workfolder.h"
#include "platform/files/profilefile.h"

namespace content {

PackageDescription readDescription(const QString &folder)
{
    const QString path = findKnownFile(folder, QString::fromLatin1(contentIniName));
    if (path.isEmpty())
        return {};
    const platform::ProfileFile description(path);
    const QString general = QString::fromLatin1(generalSection);
    return {description.readString(general, QStringLiteral("Collection"), QString()),
            description.readString(general, QStringLiteral("Display"), QString()),
            description.readString(general, QStringLiteral("ID"), QString())};
}

} // namespace content
