/*
 * Carries a notice of four lines from caller to window by way of a settings file. ShowNotice
 * writes the lines first, then builds the window and blocks in exec; the window reads them back
 * whenever it is shown or activated. Both sides must therefore mean the same file: the presenter
 * is handed its path, while the window finds its own from the program folder.
 */
#include "app/windows/UnitMessage.h"

#include "app/startup/settingslocation.h"

#include "platform/files/profilefile.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString messageSection = QStringLiteral("Message");

} // namespace

TfrmMessage::TfrmMessage(QWidget *owner, const AppServices &services)
    : AttentionWindow(owner, QColor(255, 206, 206), QColor(255, 236, 236))
    , m_programFolder(services.programFolder)
{
    setObjectName(QStringLiteral("frmMessage"));
    lblMessage1 = addTextLine("lblMessage1", QStringLiteral("x"), 40);
    lblMessage2 = addTextLine("lblMessage2", QString(), 56);
    lblMessage3 = addTextLine("lblMessage3", QString(), 72);
    lblMessage4 = addTextLine("lblMessage4", QString(), 88);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMessage::btnOKClick);
    FormCreate();
}

void TfrmMessage::FormCreate()
{
    m_settingsFile = locateSettings(m_programFolder).settingsFile;
}

// Showing and activation both count: a window shown without the focus (as
// happens headless) still has to show its lines.
bool TfrmMessage::event(QEvent *event)
{
    // The base class still gets the event afterwards, so this only adds the reading of the lines.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        FormActivate();
    return AttentionWindow::event(event);
}

void TfrmMessage::FormActivate()
{
    const platform::ProfileFile settings(m_settingsFile);
    QLabel *const labels[] = {lblMessage1, lblMessage2, lblMessage3, lblMessage4};
    for (int i = 0; i < 4; ++i) {
        // Keys count from 1, so i = 0 reads Line1 into lblMessage1. A missing key gives an empty
        // label.
        labels[i]->setText(settings.readString(messageSection, QStringLiteral("Line%1").arg(i + 1), QString()));
        // The labels were made with placeholder or empty text, so each must grow to fit what was
        // read.
        labels[i]->adjustSize();
    }
}

void TfrmMessage::btnOKClick()
{
    accept();
}

NoticePresenter::NoticePresenter(QWidget &owner, QString settingsFile, AppServices services)
    : m_owner(owner)
    , m_settingsFile(std::move(settingsFile))
    , m_services(std::move(services))
{
}

void NoticePresenter::ShowNotice(const QString &line1, const QString &line2, const QString &line3,
                                 const QString &line4) const
{
    platform::ProfileFile settings(m_settingsFile);
    const QString lines[] = {line1, line2, line3, line4};
    // All four keys are written even when a line is empty; otherwise text from an earlier notice
    // would show again.
    for (int i = 0; i < 4; ++i)
        settings.writeString(messageSection, QStringLiteral("Line%1").arg(i + 1), lines[i]);
    TfrmMessage message(&m_owner, m_services);
    message.exec();
}
