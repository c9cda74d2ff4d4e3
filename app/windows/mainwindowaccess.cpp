/*
 * Prepares the finished main window for use without a mouse and with a screen reader.
 * setUpKeyboardAndReaders runs over controls that already have their captions: it links labels to
 * fields, puts a translated access key into each caption through withAccessKey, and adds shortcuts
 * that click the existing buttons. A FocusRing then follows the application's focus changes for as
 * long as the window lives. shownText goes the other way and gives a caption back without its
 * marks.
 */
#include "app/windows/mainwindowaccess.h"

#include "app/widgets/drawedge.h"
#include "app/widgets/gradient.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/accessibility.h"
#include "app/windows/UnitMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QWebEngineView>

namespace {

// A ring drawn round a control whose own drawing shows no focus (the web
// preview): the highlight colour, just outside the control, while the focus
// is inside it.
class FocusRing : public QWidget
{
public:
    // The target must have the same parent as the ring, because its geometry is taken over as it
    // stands and stackUnder works between siblings.
    FocusRing(QWidget *target, QWidget *parent) : QWidget(parent), m_target(target)
    {
        setObjectName(QStringLiteral("previewFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setDecorative(this);
        hide();
        // Listens to the whole application, as the web view hands its focus to an inner widget and
        // the target itself may see no focus event.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), ringWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // A pen is centred on its path, so the rectangle is drawn in by half the pen, 1 pixel of
        // 2; otherwise the outer half of the stroke would be cut off at the widget's edge.
        painter.drawRect(QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0, -ringWidth / 2.0));
    }

private:
    static constexpr int ringWidth = 2;
    static constexpr int gap = 1;

    void follow(QWidget *focused)
    {
        const bool inside = focused && (focused == m_target || m_target->isAncestorOf(focused));
        if (inside) {
            // The ring reaches 3 pixels beyond the control on every side, 2 for the line and 1 for
            // the gap: a control at (10, 10) of 100 by 50 gets a ring at (7, 7) of 106 by 56.
            setGeometry(m_target->geometry().adjusted(-ringWidth - gap, -ringWidth - gap, ringWidth + gap,
                                                      ringWidth + gap));
            // Under the control, so only the ring shows round it.
            stackUnder(m_target);
        }
        setVisible(inside);
    }

    QWidget *m_target;
};

void addKey(QLabel *label, QChar key)
{
    label->setText(withAccessKey(label->text(), key));
}

void addKey(QAbstractButton *button, QChar key)
{
    button->setText(withAccessKey(button->text(), key));
}

} // namespace

QString withAccessKey(const QString &text, QChar key)
{
    // The search ignores case but the caption keeps its own: "Exit" with the key X becomes
    // "E&xit". A null key is not found in a caption and leaves it unchanged, and a caption that
    // holds a mark already gets no second one.
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 || text.contains(u'&'))
        return text;
    return text.left(at) + u'&' + text.mid(at);
}

QString shownText(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the mark and takes the character after it unseen, so "&&" yields one "&": "Save &&
        // E&xit" becomes "Save & Exit". A mark at the very end has nothing to skip to and is kept.
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}

void setUpKeyboardAndReaders(TfrmMain &window)
{
    setDecorative(window.Gradient1);
    setDecorative(window.LMDDrawEdge1);

    // Each field is named and reached by its label.
    window.Label1->setBuddy(window.edtOldCollection);
    window.Label3->setBuddy(window.edtOldTitle);
    window.Label2->setBuddy(window.edtNewCollection);
    window.Label4->setBuddy(window.edtNewTitle);
    // Each language picks its own letters, one per control, so that every
    // caption keeps a key of a letter it has.
    static constexpr struct {
        // The letter is the text to translate and the control's caption its disambiguation, so a
        // translator can give two controls different letters even where the English letter is the
        // same.
        const char *letter;
        const char *control;
    } keys[] = {
        QT_TRANSLATE_NOOP3("access keys", "O", "Old Collection:"), QT_TRANSLATE_NOOP3("access keys", "d", "Old Title:"),
        QT_TRANSLATE_NOOP3("access keys", "N", "New Collection:"), QT_TRANSLATE_NOOP3("access keys", "i", "New Title:"),
        QT_TRANSLATE_NOOP3("access keys", "S", "Select"),          QT_TRANSLATE_NOOP3("access keys", "C", "Convert"),
        QT_TRANSLATE_NOOP3("access keys", "E", "Extract"),         QT_TRANSLATE_NOOP3("access keys", "P", "Play"),
        QT_TRANSLATE_NOOP3("access keys", "F", "Full preview"),    QT_TRANSLATE_NOOP3("access keys", "t", "Stop"),
        QT_TRANSLATE_NOOP3("access keys", "H", "Help"),            QT_TRANSLATE_NOOP3("access keys", "x", "Exit"),
        QT_TRANSLATE_NOOP3("access keys", "L", "Letter"),          QT_TRANSLATE_NOOP3("access keys", "r", "Ecard"),
        QT_TRANSLATE_NOOP3("access keys", "u", "Sound"),           QT_TRANSLATE_NOOP3("access keys", "A", "Animation"),
        QT_TRANSLATE_NOOP3("access keys", "k", "Skin"),
    };
    // Rows are found by position: 0 to 3 are the labels, 4 to 11 the buttons and 12 to 16 the
    // kinds. A new row or control must keep the table and the arrays below in step.
    const auto key = [](int i) {
        const QString letter = QCoreApplication::translate("access keys", keys[i].letter, keys[i].control);
        return letter.isEmpty() ? QChar() : letter.front();
    };
    // Label3 comes before Label2 here because the table lists both old fields before the new ones.
    QLabel *const labels[] = {window.Label1, window.Label3, window.Label2, window.Label4};
    for (int i = 0; i < 4; ++i)
        addKey(labels[i], key(i));
    QPushButton *const buttons[] = {window.btnSelect, window.btnConvert, window.btnExtract, window.btnPlay,
                                    window.btnZoom,   window.btnStop,    window.btnHelp,    window.btnExit};
    for (int i = 0; i < 8; ++i)
        addKey(buttons[i], key(4 + i));
    for (int i = 0; i < window.ContentRadioGroup->count() && i < 5; ++i) {
        QRadioButton *item = window.ContentRadioGroup->item(i);
        // The caption is translated before its key is added, since the letter was chosen for the
        // translated text and the lookup needs the source text without a mark.
        item->setText(RadioGroup::tr(qPrintable(item->text())));
        addKey(item, key(12 + i));
    }

    window.ContentHtmlPanel->setAccessibleName(TfrmMain::tr("Preview"));
    // Reached by Tab like any control; the ring shows where the focus is.
    window.ContentHtmlPanel->setFocusPolicy(Qt::StrongFocus);
    window.ContentRadioGroup->setAccessibleName(TfrmMain::tr("Content kind"));

    // Enter presses the focused button, as in a dialog.
    for (QPushButton *button : {window.btnSelect, window.btnConvert, window.btnExtract, window.btnPlay,
                                window.btnZoom, window.btnStop, window.btnHelp, window.btnExit})
        button->setAutoDefault(true);

    const auto pressOnKey = [&window](const QKeySequence &keys, QPushButton *button) {
        auto *shortcut = new QShortcut(keys, &window);
        // Pressing the shortcut does no more than a mouse could: a hidden or disabled button stays
        // unpressed.
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
    };
    pressOnKey(QKeySequence(Qt::Key_F1), window.btnHelp);
    pressOnKey(QKeySequence(Qt::CTRL | Qt::Key_Q), window.btnExit);

    new FocusRing(window.ContentHtmlPanel, &window);
    window.btnSelect->setFocus();
}
