#pragma once
// What a screen reader is told about our windows.  Qt describes a plain
// widget as an unnamed filler and lists every child, hidden or not; these
// interfaces describe the main window as a frame, the notice and warning
// windows as alerts that carry their whole message, the kind group as a
// named group, and leave hidden controls and drawn decorations out.
class QWidget;

// Registers the interfaces with Qt's accessibility; once per program.
void installAccessibleInterfaces();

// Marks a control as drawing only: it is left out of the accessibility tree.
void setDecorative(QWidget *control);
bool isDecorative(const QWidget *control);
