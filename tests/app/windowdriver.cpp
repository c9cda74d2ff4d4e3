/*
 * Modal windows block the code that raised them, so the helpers here answer from inside the nested
 * event loop: a repeating timer catches message boxes, and a callback queued through onModal
 * before the click fills in the file dialog. The fixture creates the kind folders and writes the
 * registry file first, because openWindow expects the window to have read its data folder from
 * there once it is active.
 */
#include "windowdriver.h"

#include "app/widgets/radiogroup.h"

#include "cabinet/cabfiles.h"
#include "content/kinds.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

MessageBoxWatch::MessageBoxWatch()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Each tick handles only the active modal widget, so a box raised over another is closed
        // first and the one beneath waits for a later tick.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        box->close();
    });
    m_timer.start();
}

QStringList MessageBoxWatch::texts() const
{
    QStringList texts;
    for (const ShownBox &box : m_boxes)
        texts << box.text;
    return texts;
}

void ClientWindowTest::SetUp()
{
    AppTest::SetUp();
    m_previousDirectory = QDir::currentPath();
    for (int kind = 0; kind < content::kindCount; ++kind)
        ASSERT_TRUE(QDir().mkpath(kindFolder(kind)));
    pointClientAt(registryFile(), clientFolder());
}

void ClientWindowTest::TearDown()
{
    QDir::setCurrent(m_previousDirectory);
}

QString ClientWindowTest::kindFolder(int kind) const
{
    return clientFolder() + u'/' + QString::fromLatin1(content::contentKind(kind).subFolder);
}

std::unique_ptr<TfrmMain> ClientWindowTest::openWindow()
{
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->state().clientDataFolder, clientFolder());
    return window;
}

void pointClientAt(const QString &registryFile, const QString &clientFolder)
{
    writeBytes(registryFile, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                                 + QFile::encodeName(clientFolder) + "\"\r\n");
}

void makePackage(const QString &packagePath, const PackageFiles &files)
{
    QTemporaryDir staging;
    ASSERT_TRUE(staging.isValid());
    for (const auto &[name, bytes] : files)
        writeBytes(staging.filePath(name), bytes);
    TCABFile builder;
    // Compress must run before this function returns, as the staging folder and its files are
    // deleted with `staging`.
    builder.CABFileContents()->AddFiles(staging.path() + QStringLiteral("/*.*"));
    builder.setCABFile(packagePath);
    ASSERT_TRUE(builder.Compress()) << "is the cabinet module built beside the tests?";
}

bool selectThroughDialog(TfrmMain &window, int kind, const std::optional<QString> &typed)
{
    window.ContentRadioGroup->item(kind)->click();
    bool shown = false;
    onModal<QFileDialog>([&shown, typed](QFileDialog *dialog) {
        shown = true;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A missing `typed` cancels, whereas an empty string is still typed and confirmed. Either
        // way the result is true, because the dialog did appear.
        if (!edit || !typed) {
            dialog->reject();
            return;
        }
        edit->setText(*typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // A dialog left open would keep its event loop running and the click on Select would never
        // return, so it is reported and rejected.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open after the typed name";
            dialog->reject();
        }
    });
    QTest::mouseClick(window.btnSelect, Qt::LeftButton);
    return shown;
}
