/*
 * Warns that the mail client is open and stays up until it is closed. Each click on OK asks
 * m_isClientRunning again, and m_mayClose stays false until the answer is no. Until then reject()
 * and closeEvent() do nothing but keep the window open.
 */
#include "UnitWarning.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

const QString stillOpenText =
    QStringLiteral("IncrediMail is still open,") + u'\n' + QStringLiteral("you have to close it before continuing!");

TfrmWarning::TfrmWarning(QWidget *owner, std::function<bool()> isClientRunning)
    : AttentionWindow(owner, QColor(255, 255, 206), QColor(255, 255, 234))
    , m_isClientRunning(std::move(isClientRunning))
{
    setObjectName(QStringLiteral("frmWarning"));
    Label1 = addTextLine("Label1", QStringLiteral("It seems IncrediMail is opened."), 40);
    Label2 = addTextLine("Label2", QStringLiteral("You need to close it as Quillbox will not"), 56);
    Label3 = addTextLine("Label3", QStringLiteral("function properly otherwise. "), 72);
    Label4 = addTextLine("Label4", QStringLiteral("Now close IncrediMail before clicking the OK button."), 102);
    connect(btnOK, &QPushButton::clicked, this, &TfrmWarning::btnOKClick);
}

void TfrmWarning::btnOKClick()
{
    // An empty function counts as not running. Otherwise exec() blocks until the reminder is
    // dismissed, and the check is then made afresh.
    while (m_isClientRunning && m_isClientRunning()) {
        QMessageBox reminder(QMessageBox::NoIcon, QStringLiteral("Quillbox"), stillOpenText, QMessageBox::Ok, this);
        reminder.exec();
    }
    // Set before accept(), which can send a close event that closeEvent() would otherwise ignore.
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
