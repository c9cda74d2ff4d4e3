#pragma once
// What the GUI tests share: a private temporary home for every test (config,
// data, registry store and a program folder of its own), the services the
// windows get, and a way to answer the modal windows a handler raises.
#include "app/windows/UnitMain.h"
#include "doubles/recordingshell.h"
#include "doubles/recordingsound.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QTranslator;

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString programFolder() const { return path(QStringLiteral("program/")); }
    QString configFolder() const { return path(QStringLiteral("config")); }
    // The per-user settings folder that start-up picks.
    QString settingsFolder() const { return configFolder() + QStringLiteral("/Quillbox"); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/Qbx.ini"); }

    // Services with the test's program folder, the recording shell, recorded
    // sound commands and a client that is not running.
    AppServices services() const;
    std::unique_ptr<TfrmMain> makeWindow() const { return std::make_unique<TfrmMain>(services()); }

    std::shared_ptr<RecordingShellOpener> m_shell = std::make_shared<RecordingShellOpener>();
    std::shared_ptr<RecordingMciSound> m_sound = std::make_shared<RecordingMciSound>();
    std::function<bool()> m_clientRunning = [] { return false; };

private:
    QTemporaryDir m_dir;
};

// The program's translations for `locale`, installed for as long as this
// lives.
class TranslationScope
{
public:
    explicit TranslationScope(const QLocale &locale);
    ~TranslationScope();
    TranslationScope(const TranslationScope &) = delete;
    TranslationScope &operator=(const TranslationScope &) = delete;

private:
    QList<QTranslator *> m_installed;
};

// The languages the program ships: English as designed, and German.
const QList<QLocale> &shippedLocales();

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// Once a modal window for which `matches` holds is up, runs `act` on it;
// `act` must close it.  Polled from the event loop the blocking call runs, so
// it is set up before that call.  Gives up (and fails) after a while rather
// than leave the run hanging.
void onModal(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> act);

template <typename Window> void onModal(std::function<void(Window *)> act)
{
    onModal([](QWidget *w) { return qobject_cast<Window *>(w) != nullptr; },
            [act](QWidget *w) { act(qobject_cast<Window *>(w)); });
}

class QFileDialog;

// Answers Qt's own file or folder dialog as a user would: `typed` into its
// name field and Return.  A dialog that refuses the answer is rejected, and
// the test fails, rather than left waiting for a user.
void typeIntoFileDialog(QFileDialog *dialog, const QString &typed);
