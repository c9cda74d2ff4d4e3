#pragma once
// TfrmMessage, the notice window, and ShowNotice.  A notice travels through
// the settings file: the caller writes its four lines there and the window
// reads them back when it becomes active.
#include "app/startup/appservices.h"
#include "app/windows/attentionwindow.h"

class TfrmMessage : public AttentionWindow
{
    Q_OBJECT
public:
    // Runs FormCreate, which finds the settings file.
    TfrmMessage(QWidget *owner, const AppServices &services);

    QString settingsFile() const { return m_settingsFile; }

    void FormCreate();
    void FormActivate();
    void btnOKClick();

    QLabel *lblMessage1 = nullptr;
    QLabel *lblMessage2 = nullptr;
    QLabel *lblMessage3 = nullptr;
    QLabel *lblMessage4 = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    QString m_programFolder;
    QString m_settingsFile;
};

// ShowNotice with what it needs handed in once: the window that owns each
// notice, the settings file the lines travel through, and the services the
// notice window is made with.  The main window keeps one and lends it to
// whatever must tell the user something.
class NoticePresenter
{
public:
    // `owner` must outlive the presenter.
    NoticePresenter(QWidget &owner, QString settingsFile, AppServices services);

    // Writes the four lines to the settings file's [Message] section, then
    // shows a fresh notice window over the owner until the user presses OK.
    // A failed write raises platform::PlatformError and no window is shown.
    void ShowNotice(const QString &line1, const QString &line2, const QString &line3, const QString &line4) const;

    QString settingsFile() const { return m_settingsFile; }

private:
    QWidget &m_owner;
    QString m_settingsFile;
    AppServices m_services;
};
