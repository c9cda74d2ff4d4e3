#include "content/pagelanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace content {

QString pageInLanguage(const QString &page, const QLocale &locale)
{
    const QFileInfo file(page);
    for (const QString &language : locale.uiLanguages()) {
        // "de-DE" and then "de": a page for a region, else for its language.
        for (QString name = language; !name.isEmpty(); name = name.contains(u'-') ? name.section(u'-', 0, -2) : QString()) {
            if (name.startsWith(QLatin1String("en")))
                return page;
            const QString translated = file.dir().filePath(file.completeBaseName() + u'.' + name + u'.' + file.suffix());
            if (QFileInfo::exists(translated))
                return translated;
        }
    }
    return page;
}

} // namespace content
