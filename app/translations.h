#pragma once
// The program in the user's language: Qt's own texts (dialog buttons, the
// file dialog) from Qt's installed translations, and ours from the
// translations built into the program.  English, the texts as designed, is
// what shows where no translation exists.
#include <QLocale>

class QCoreApplication;

// Loads and installs the translations for `locale` that exist; returns the
// number installed.
int installTranslations(QCoreApplication &application, const QLocale &locale = QLocale());
