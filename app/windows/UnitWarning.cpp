/*
 * Keeps a modal warning open until a caller-supplied check says the mail client has gone. OK is
 * the one way out: its handler repeats a reminder while the check holds, then sets m_mayClose,
 * which reject and closeEvent both consult before letting the window go.
 */
#include "app/windows/UnitWarning.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Only marked for translation here; tr looks them up when the reminder is shown, while
// stillOpenText keeps the English.
const char *const stillOpenLines[] = {QT_TRANSLATE_NOOP("TfrmWarning", "IncrediMail is still open,"),
                                      QT_TRANSLATE_NOOP("TfrmWarning", "you have to close it before continuing!")};
} // namespace

const QString stillOpenText =
    QString::fromLatin1(stillOpenLines[0]) + u'\n' + QString::fromLatin1(stillOpenLines[1]);

TfrmWarning::TfrmWarning(QWidget *owner, std::function<bool()> isClientRunning)
    : AttentionWindow(owner, QColor(255, 255, 206), QColor(255, 255, 234))
    , m_isClientRunning(std::move(isClientRunning))
{
    setObjectName(QStringLiteral("frmWarning"));
    Label1 = addTextLine("Label1", tr("It seems IncrediMail is opened."), 40);
    Label2 = addTextLine("Label2", tr("You need to close it as Quillbox will not"), 56);
    Label3 = addTextLine("Label3", tr("function properly otherwise. "), 72);
    Label4 = addTextLine("Label4", tr("Now close IncrediMail before clicking the OK button."), 102);
    connect(btnOK, &QPushButton::clicked, this, &TfrmWarning::btnOKClick);
}

void TfrmWarning::btnOKClick()
{
    // An empty function counts as not running, so OK then closes at once.
    while (m_isClientRunning && m_isClientRunning()) {
        QMessageBox reminder(QMessageBox::NoIcon, QStringLiteral("Quillbox"),
                             tr(stillOpenLines[0]) + u'\n' + tr(stillOpenLines[1]), QMessageBox::Ok, this);
        reminder.exec();
    }
    // Set before accept, so that no closing path is still barred once the check has passed.
    m_mayClose = true;
    accept();
}

void TfrmWarning::reject()
{
    if (m_mayClose)
        AttentionWindow::reject();
}

void TfrmWarning::closeEvent(QCloseEvent *event)
{
    if (m_mayClose)
        AttentionWindow::closeEvent(event);
    else
        event->ignore();
}
