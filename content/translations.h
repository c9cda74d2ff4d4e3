#pragma once
// The programs in the user's language: Qt's own texts (dialog buttons, the
// file dialog) from Qt's installed translations, and ours from the
// translations built into the programs; the window program and the command
// line share them.  English, the texts as designed, is
// what shows where no translation exists.
#include <QList>
#include <QLocale>

class QCoreApplication;
class QTranslator;

// Loads and installs the translations for `locale` that exist, owned by
// `application`; returns those installed.
QList<QTranslator *> installTranslations(QCoreApplication &application, const QLocale &locale = QLocale());
