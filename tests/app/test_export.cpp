// Export from the window, as a user does it: Ctrl+E on a selected letter,
// the format picked, the folder typed into the dialog captioned "Export to
// folder", the message read and its Open Folder pressed.  The preview stays
// where it was, and before any Select there is nothing to export.
#include "apptestsupport.h"
#include "windowdriver.h"

#include "app/windows/exportaction.h"
#include "content/kinds.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

namespace {

using ExportWindowTest = ClientWindowTest;

TEST_F(ExportWindowTest, CtrlEExportsTheSelectedPackageWhereTheUserSays)
{
    const QString selected = kindFolder(content::kindLetter) + "/summer.imf";
    makePackage(selected, {{"Content.ini", "[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=1\r\n"},
                           {"Flavor.htm", "<HTML><BODY background=sky.gif><SCRIPT>x()</SCRIPT>"
                                          "<DIV id=TextArea>&nbsp;</DIV></BODY></HTML>"},
                           {"sky.gif", "GIF89a sky"}});
    const QString target = path("exports");
    QDir().mkpath(target);
    auto window = openWindow();
    ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, selected));
    const QUrl preview = window->ContentHtmlPanel->url();
    // The preview's menu offers it, beside the fixed form.
    EXPECT_TRUE(window->ContentHtmlPanel->actions().contains(window->exportAction().action()));
    EXPECT_EQ(window->ContentHtmlPanel->contextMenuPolicy(), Qt::ActionsContextMenu);

    QStringList offered;
    onModal<QInputDialog>([&offered](QInputDialog *ask) {
        offered = ask->comboBoxItems();
        ask->setTextValue(offered.value(1)); // the mail template
        ask->accept();
    });
    QString caption;
    onModal<QFileDialog>([&caption, target](QFileDialog *dialog) {
        caption = dialog->windowTitle();
        typeIntoFileDialog(dialog, target);
    });
    QString told;
    onModal<QMessageBox>([&told](QMessageBox *box) {
        told = box->text() + u'\n' + box->informativeText();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(u'&') == QStringLiteral("Open Folder"))
                button->click();
        }
    });
    // The closed Select dialog leaves no active window offscreen; a user's
    // click on the window would make it active again.
    QApplication::setActiveWindow(window.get());
    window->btnSelect->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    QTest::keyClick(window->btnSelect, Qt::Key_E, Qt::ControlModifier);

    EXPECT_EQ(offered, (QStringList{"Web page (.html)", "Mail template (.eml)", "Stationery folder"}));
    EXPECT_EQ(caption, QStringLiteral("Export to folder"));
    const QString written = target + "/Seasons - Summer.eml";
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(told.contains(written)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("a script"))) << "what was left out is said: " << told.toStdString();
    ASSERT_FALSE(m_shell->calls().empty());
    EXPECT_EQ(m_shell->calls().back().path, target);
    EXPECT_EQ(window->ContentHtmlPanel->url(), preview) << "the preview stays";
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"Seasons - Summer.eml"});
}

TEST_F(ExportWindowTest, BeforeAnySelectThereIsNothingToExport)
{
    auto window = openWindow();
    MessageBoxWatch boxes;
    window->exportAction().action()->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes().front().text.startsWith(QStringLiteral("No file is selected")));
}

} // namespace
