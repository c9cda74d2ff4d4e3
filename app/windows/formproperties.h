#pragma once
// The main window's design file (forms/UnitMain.dfm) sets the cabinet
// component's streamed properties.  It is ours and built in, and holds one
// nested object of "Name = Value" lines, so its reader knows only what that
// file uses: an enumeration value name, a quoted string ('it''s') and "<>",
// an empty entry list.
#include <QString>

class QObject;

// Applies the properties of every object in `text` to the descendant of
// `root` (or `root` itself) whose objectName is the object's name.  False,
// with the first problem and its line in `error`, when a line does not fit.
bool applyFormProperties(const QString &text, QObject *root, QString *error = nullptr);
