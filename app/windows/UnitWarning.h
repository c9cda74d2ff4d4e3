#pragma once
// TfrmWarning: holds the user at start-up until the mail client is closed.
#include "app/windows/attentionwindow.h"

#include <functional>

class QLabel;

class TfrmWarning : public AttentionWindow
{
    Q_OBJECT
public:
    // `isClientRunning` is asked each time OK is pressed and after each
    // dismissal of the reminder.
    TfrmWarning(QWidget *owner, std::function<bool()> isClientRunning);

    void btnOKClick();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;

public slots:
    // Escape and the window manager's close do nothing: the window is left
    // only through OK, once the mail client has gone.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_isClientRunning;
    bool m_mayClose = false;
};

// The reminder's text; the design's carriage return is a line break here.
extern const QString stillOpenText;
