#pragma once
// Whether a control shows its hint.  The hint text stays the control's
// tooltip; only its showing is switched, so turning hints back on needs no
// record of the texts.
class QWidget;

void setShowHint(QWidget *control, bool show);
bool showsHint(const QWidget *control);
