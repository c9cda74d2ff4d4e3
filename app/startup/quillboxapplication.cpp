#include "app/startup/quillboxapplication.h"

#include "content/translations.h"
#include "app/widgets/focusstyle.h"
#include "app/windows/accessibility.h"
#include "app/windows/formscale.h"

#include "platform/platformerror.h"

#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>

// Tahoma as the system has it, or else Wine's metric-compatible one, added
// to this program's fonts; false when neither is there.
bool useMetricTahoma()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return true;
    bool added = false;
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        if (QFontDatabase::addApplicationFont(QLatin1String(wineFontFolder) + QLatin1String(file)) >= 0)
            added = true;
    }
    return added;
}

QuillboxApplication::QuillboxApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: Qt would append it to every window's caption, and
    // each caption is exactly the window's own.
    setApplicationName(QStringLiteral("Quillbox"));
    // The windows are laid out for Tahoma, which Linux rarely has.  Wine's
    // fonts (Debian's fonts-wine) hold one made to its metrics, so every
    // caption takes the room it was designed for; without them a condensed
    // face comes nearest.
    if (!useMetricTahoma())
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    // The hint style below is a style sheet, under which Qt would stop handing
    // a window's palette and font down to its controls; each window carries
    // its own (the form palette, the form font and its scale).
    setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    useFocusStyle();
    applyHintStyle(*this);
    installAccessibleInterfaces();
    installTranslations(*this);
    keepDialogsOnScreen(*this);
}

bool QuillboxApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

void ShowErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Quillbox"), text);
}

void ShowException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::PlatformError &e) {
        ShowErrorBox(e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(QCoreApplication::translate("QuillboxApplication", "An unexpected error occurred."));
    }
}

void applyHintStyle(QApplication &application)
{
    application.setStyleSheet(QStringLiteral(
        "QToolTip { color: black; background-color: #ffffe1; border: 1px solid navy;"
        " padding: 2px; font-family: Arial; font-size: 10pt; }"));
}
