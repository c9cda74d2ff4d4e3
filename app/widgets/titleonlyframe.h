#pragma once
// Keeps a dialog's frame to a title bar with no buttons: the Motif hints ask
// the window manager for that before the window is mapped, and a minimise
// that a window manager allows anyway is undone, since a minimised modal
// window would leave the user with no window to answer.
#include <QObject>

class QWidget;

class TitleOnlyFrame : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, which it also takes as its parent.
    static void apply(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TitleOnlyFrame(QWidget *window);
};
