#include "apptestsupport.h"

#include "content/translations.h"

#include <QApplication>
#include <QTranslator>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

void AppTest::SetUp()
{
    // Qt settles its own settings folder (where its file dialog keeps its
    // history) on first use and keeps it for the whole process.  Settled
    // inside the first case's scratch folder, it would be written at exit
    // into a folder already removed and leave a stray one behind in /tmp.
    static const bool qtSettingsSettled = [] {
        const QString folder = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                   ? qEnvironmentVariable("XDG_CONFIG_HOME")
                                   : QDir::homePath() + QStringLiteral("/.config");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
        return true;
    }();
    Q_UNUSED(qtSettingsSettled);
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    ASSERT_TRUE(QDir().mkpath(configFolder()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    qputenv("QUILLBOX_REGISTRY", QFile::encodeName(path(QStringLiteral("registry.reg"))));
    qunsetenv("QUILLBOX_PORTABLE");
}

AppServices AppTest::services() const
{
    return AppServices{programFolder(), m_clientRunning, m_shell, m_sound, {}};
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void onModal(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> act)
{
    constexpr int pollMs = 10;
    constexpr int maxPolls = 3000;
    auto *timer = new QTimer;
    timer->setInterval(pollMs);
    QObject::connect(timer, &QTimer::timeout, [timer, matches, act, polls = 0]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal && modal->isVisible() && matches(modal);
        if (!found && ++polls <= maxPolls)
            return;
        timer->stop();
        timer->deleteLater();
        if (found) {
            act(modal);
            return;
        }
        ADD_FAILURE() << "the expected modal window never came up";
        if (modal)
            modal->close();
    });
    timer->start();
}

void typeIntoFileDialog(QFileDialog *dialog, const QString &typed)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        ADD_FAILURE() << "the dialog has no name field";
        dialog->reject();
        return;
    }
    edit->setText(typed);
    // A box the dialog raises about the name runs its loop inside the key
    // press; the guard ends with the key press, so it never reaches a later
    // showing of the dialog.
    QObject guard;
    QTimer::singleShot(0, &guard, [dialog] {
        if (!dialog->isVisible())
            return;
        ADD_FAILURE() << "the dialog did not take the typed name";
        if (QWidget *box = QApplication::activeModalWidget(); box && box != dialog)
            box->close();
        dialog->reject();
    });
    QTest::keyClick(edit, Qt::Key_Return);
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open after the typed name";
        dialog->reject();
    }
}

TranslationScope::TranslationScope(const QLocale &locale)
    : m_installed(installTranslations(*qApp, locale))
{
}

TranslationScope::~TranslationScope()
{
    for (QTranslator *translator : m_installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

const QList<QLocale> &shippedLocales()
{
    static const QList<QLocale> locales{QLocale(QLocale::English, QLocale::UnitedStates),
                                        QLocale(QLocale::German, QLocale::Germany)};
    return locales;
}
