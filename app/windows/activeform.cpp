#include "app/windows/activeform.h"

#include <QPointer>
#include <QWidget>

bool becomesActiveForm(const QWidget *form)
{
    // A QPointer forgets a form once it is destroyed, so a later window that
    // happens to get the same address still counts as new.
    static QPointer<const QWidget> activeForm;
    if (activeForm == form)
        return false;
    activeForm = form;
    return true;
}
