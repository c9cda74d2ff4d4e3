#pragma once
// TfrmZoom: the full-screen preview window.  Its content arrives with the
// full-screen preview operation.
#include <QDialog>

class TfrmZoom : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZoom(QWidget *owner = nullptr);

protected:
    // Makes the window the program's active form when it is activated.
    bool event(QEvent *event) override;
};
