#pragma once
// TfrmZoom: the full-screen preview window.  Its content arrives with the
// full-screen preview operation.
#include <QDialog>

class TfrmZoom : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZoom(QWidget *owner = nullptr);
};
