/*
 * Ties one QAction to the main window and, when it is triggered, takes the user through an export.
 * The constructor wires the action up; run() then asks its questions in turn, and a question left
 * unanswered ends it before anything is handed to content::exportPackage. The answers and the
 * window's current fields are gathered into one ExportRequest, and the ExportResult decides
 * between a warning and a closing message.
 */
#include "app/windows/exportaction.h"

#include "app/widgets/exportformatquestion.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/UnitMain.h"
#include "content/exportpackage.h"
#include "content/view/folderdialog.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineView>

ExportAction::ExportAction(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
    , m_action(new QAction(tr("&Export..."), &window))
{
    m_action->setObjectName(QStringLiteral("actExport"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_action->setShortcutContext(Qt::WindowShortcut);
    m_action->setToolTip(tr("Export the package as a web page, a mail template or a stationery folder"));
    connect(m_action, &QAction::triggered, this, &ExportAction::run);
    // The window carries the shortcut; the preview's menu offers the action.
    window.addAction(m_action);
    window.ContentHtmlPanel->addAction(m_action);
    // With this policy Qt builds the context menu from the view's own actions, so the view needs
    // the action added to it as well as the window.
    window.ContentHtmlPanel->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ExportAction::run()
{
    const ProgramState &state = m_window.state();
    // After a conversion the working folder is empty: that package is gone.
    if (state.selectedPackagePath.isEmpty() || QDir(state.workingFolder).entryList(QDir::Files).isEmpty()) {
        QMessageBox::information(&m_window, QStringLiteral("Quillbox"),
                                 tr("No file is selected, so there is nothing to export.\nPlease select a file first."));
        return;
    }
    const std::optional<content::ExportFormat> format =
        askExportFormat(&m_window, tr("Export the package as:"), m_lastFormat);
    // An empty optional means that no format was picked, and the run ends without a message; the
    // folder question below works the same way.
    if (!format)
        return;

    content::FolderBrowseDialog dialogs(&m_window);
    const std::optional<QString> folder = dialogs.chooseFolder(tr("Export to folder"));
    if (!folder)
        return;

    content::ExportRequest request;
    // Kind, collection and title are read from the controls only now, after both questions have
    // been answered.
    request.kind = m_window.ContentRadioGroup->itemIndex();
    request.packageFolder = state.workingFolder;
    request.format = *format;
    request.targetFolder = *folder;
    request.collection = m_window.edtOldCollection->text();
    request.title = m_window.edtOldTitle->text();
    request.packageName = state.selectedPackageName;
    const content::ExportResult result = content::exportPackage(request);
    if (!result.exported) {
        QMessageBox::warning(&m_window, QStringLiteral("Quillbox"), result.error);
        return;
    }
    QMessageBox told(QMessageBox::Information, QStringLiteral("Quillbox"),
                     tr("The package was exported as %1.").arg(QDir::toNativeSeparators(result.path)), QMessageBox::NoButton,
                     &m_window);
    if (!result.dropped.isEmpty())
        told.setInformativeText(tr("Left out:\n%1").arg(result.dropped.join(u'\n')));
    // Kept for the comparison with clickedButton() after exec(); the box owns the button, so the
    // pointer is good only while the box exists.
    QPushButton *open = told.addButton(tr("&Open Folder"), QMessageBox::ActionRole);
    told.addButton(QMessageBox::Ok);
    // Enter thus dismisses the message without opening the folder.
    told.setDefaultButton(QMessageBox::Ok);
    told.exec();
    if (told.clickedButton() == open)
        m_window.services().shell->open(*folder, m_window.winId());
}
