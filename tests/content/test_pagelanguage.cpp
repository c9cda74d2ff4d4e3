// The program's pages in the user's language: a translation beside the page
// for the locale's language, else the English page as it stands.
#include "content/pagelanguage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PageLanguageTest, TheLocalesLanguageWhereThereIsATranslation)
{
    QTemporaryDir folder;
    for (const char *name : {"Preview.htm", "Preview.de.htm", "PreviewSound.htm"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *locale;
        const char *page;
        const char *shown;
    } rows[] = {
        {"de_DE", "Preview.htm", "Preview.de.htm"},
        {"de_AT", "Preview.htm", "Preview.de.htm"}, // the language's, for a region without its own
        {"en_GB", "Preview.htm", "Preview.htm"},
        {"fr_FR", "Preview.htm", "Preview.htm"},    // no French: English
        {"de_DE", "PreviewSound.htm", "PreviewSound.htm"}, // not translated yet: English
        {"C", "Preview.htm", "Preview.htm"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.page);
        EXPECT_EQ(content::pageInLanguage(folder.filePath(QLatin1String(row.page)), QLocale(QLatin1String(row.locale))),
                  folder.filePath(QLatin1String(row.shown)));
    }
}

} // namespace
