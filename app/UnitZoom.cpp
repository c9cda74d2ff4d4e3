#include "UnitZoom.h"

TfrmZoom::TfrmZoom(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZoom"));
}
