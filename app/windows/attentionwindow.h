#pragma once
// The look shared by the notice and warning windows: a small fixed window
// captioned "Attention !" without title-bar buttons, a gradient background,
// the exclamation picture, lines of bold text and an OK button.
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class TGradient;

class AttentionWindow : public QDialog
{
    Q_OBJECT
public:
    // A dialog with a title bar and nothing else in it.
    static constexpr Qt::WindowFlags frameFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

    TGradient *Gradient1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *btnOK = nullptr;

    // The lines of text as they read now, empty ones left out, one a line.
    QString messageText() const;

    // Widens the window where a line of text is longer than the design has
    // room for (the design's size where it fits), the OK button centred
    // below.  Done each time the window shows, once its lines are filled in.
    void fitTextLines();

protected:
    AttentionWindow(QWidget *owner, const QColor &colorBegin, const QColor &colorEnd);

    // A transparent, auto-sized line of text in Tahoma bold 10 pt at (136, top).
    QLabel *addTextLine(const char *name, const QString &text, int top);

    // Makes the window the program's active form when it is activated.
    bool event(QEvent *event) override;

private:
    void centreOver(const QWidget *owner);

    QList<QLabel *> m_lines;
};
