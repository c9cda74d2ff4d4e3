// The open dialog as a user types into it: nothing of it may stay on screen
// once it has closed, and the window beneath takes the next click.
#include "apptestsupport.h"

#include "app/widgets/radiogroup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

using ContentDialogTest = AppTest;

// Closes every message box that comes up while it lives: what Select makes
// of the typed file is not this test's business.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->close();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

TEST_F(ContentDialogTest, NothingOfTheDialogStaysAfterATypedNameAndEnter)
{
    // A folder the dialog has not shown yet: its file list, and with it the
    // completion list, arrives only while or after the user types.
    const QString elsewhere = path("elsewhere");
    for (const char *name : {"summer.imf", "summer rain.imf", "sunset.imf"})
        writeBytes(elsewhere + "/" + name, "not a package");
    ASSERT_TRUE(QDir().mkpath(path("client/Letter")));
    writeBytes(path("registry.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                                         + QFile::encodeName(path("client")) + "\"\r\n");
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    BoxCloser boxes;

    QFileDialog *dialog = nullptr;
    bool listed = false;
    onModal<QFileDialog>([&](QFileDialog *shown) {
        dialog = shown;
        // The completion list follows the dialog's file model: once the
        // model has listed the typed folder, the list has come in if it ever
        // will.
        if (auto *model = shown->findChild<QFileSystemModel *>()) {
            QObject::connect(model, &QFileSystemModel::directoryLoaded, shown, [&, elsewhere](const QString &folder) {
                if (QDir(folder) == QDir(elsewhere))
                    listed = true;
            });
        } else {
            ADD_FAILURE() << "the dialog has no file model";
        }
        auto *edit = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, elsewhere + "/summer.imf");
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter on an open completion list only takes the completion.
        if (shown->isVisible())
            QTest::keyClick(edit, Qt::Key_Return);
        if (shown->isVisible()) {
            ADD_FAILURE() << "the dialog did not take the typed name";
            shown->reject();
        }
    });
    QTest::mouseClick(window->btnSelect, Qt::LeftButton);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());

    // The folder's list may come in after the dialog has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed; }, 10000)) << "the typed folder was never listed";
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QCompleter *completer : dialog->findChildren<QCompleter *>())
        EXPECT_FALSE(completer->popup()->isVisible());

    // The next click lands where the user clicks.
    QRadioButton *sound = window->ContentRadioGroup->item(2);
    const QPoint onSound = sound->mapTo(window.get(), QPoint(8, sound->height() / 2));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onSound);
    EXPECT_EQ(window->ContentRadioGroup->itemIndex(), 2);
}

} // namespace
