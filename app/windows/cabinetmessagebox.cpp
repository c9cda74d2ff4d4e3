#include "app/windows/cabinetmessagebox.h"

#include <QMessageBox>

void CabinetMessageBox::showWarning(const QString &caption, const QString &text)
{
    // The component reports from inside a library callback and carries on
    // only when the user has read the message, so the box must block.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.exec();
}

ScopedCabinetMessageBox::ScopedCabinetMessageBox()
{
    setCabinetMessages(&m_box);
}

ScopedCabinetMessageBox::~ScopedCabinetMessageBox()
{
    setCabinetMessages(nullptr);
}
