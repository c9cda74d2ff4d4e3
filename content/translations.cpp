#include "content/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Our compiled translations live in this static library; the call keeps
// their resource object from being dropped by the linker.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(quillbox_translations);
}

QList<QTranslator *> installTranslations(QCoreApplication &application, const QLocale &locale)
{
    initTranslationResources();
    QList<QTranslator *> installed;
    const auto install = [&](const QString &name, const QString &folder) {
        auto *translator = new QTranslator(&application);
        if (translator->load(locale, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed.append(translator);
        } else {
            delete translator;
        }
    };
    install(QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    install(QStringLiteral("quillbox"), QStringLiteral(":/i18n"));
    return installed;
}
