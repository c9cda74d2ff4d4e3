#pragma once
// The main window for the keyboard and for screen readers: access keys in
// the captions, labels as their fields' buddies, named preview and kind
// group, Enter on the focused button, F1 for Help and Ctrl+Q for Exit, a
// visible focus on the preview, and the focus starting on Select.
#include <QString>

class QWidget;
class TfrmMain;

void setUpKeyboardAndReaders(TfrmMain &window);

// `text` with an access key on the first `key` in it (either case); left as
// it is when it has no such letter, as a translation may not.
QString withAccessKey(const QString &text, QChar key);

// The text a control shows for `caption`: its access-key marks taken out.
QString shownText(const QString &caption);
