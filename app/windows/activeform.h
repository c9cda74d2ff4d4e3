#pragma once
// The program's active form, as the form library keeps it.  Only the
// program's own windows count as forms: a message box or the open dialog is
// none, so when one closes and the desktop hands the focus back to the window
// beneath it, that window has not become the active form anew.
class QWidget;

// Records that `form` has been activated; true when it was not the active
// form already, that is, when its activation handler is due.
bool becomesActiveForm(const QWidget *form);
