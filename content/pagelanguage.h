#pragma once
// The program's own pages (the start page, the stand-ins for sounds and
// skins) and its help file in the user's language: "Preview.htm" is
// English, and a shipped language's translation lies beside it as
// "Preview.de.htm" ("Quillbox.chm" and "Quillbox.de.chm" alike).
#include <QLocale>
#include <QString>

namespace content {

// `page` (a full path), or its translation beside it for the first of the
// locale's languages that has one.
QString pageInLanguage(const QString &page, const QLocale &locale = QLocale());

} // namespace content
