/*
 * A dialog that reports itself as the active form when activated and otherwise behaves as QDialog.
 */
#include "UnitZoom.h"

#include "activeform.h"

#include <QEvent>

TfrmZoom::TfrmZoom(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZoom"));
}

bool TfrmZoom::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        becomesActiveForm(this);
    return QDialog::event(event);
}
