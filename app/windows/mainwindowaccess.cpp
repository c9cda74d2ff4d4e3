#include "app/windows/mainwindowaccess.h"

#include "app/widgets/drawedge.h"
#include "app/widgets/gradient.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/accessibility.h"
#include "app/windows/UnitMain.h"

#include <QApplication>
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
    FocusRing(QWidget *target, QWidget *parent) : QWidget(parent), m_target(target)
    {
        setObjectName(QStringLiteral("previewFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setDecorative(this);
        hide();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), ringWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0, -ringWidth / 2.0));
    }

private:
    static constexpr int ringWidth = 2;
    static constexpr int gap = 1;

    void follow(QWidget *focused)
    {
        const bool inside = focused && (focused == m_target || m_target->isAncestorOf(focused));
        if (inside) {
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
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 || text.contains(u'&'))
        return text;
    return text.left(at) + u'&' + text.mid(at);
}

QString shownText(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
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
    addKey(window.Label1, u'O');
    addKey(window.Label3, u'd');
    addKey(window.Label2, u'N');
    addKey(window.Label4, u'i');

    addKey(window.btnSelect, u'S');
    addKey(window.btnConvert, u'C');
    addKey(window.btnExtract, u'E');
    addKey(window.btnPlay, u'P');
    addKey(window.btnZoom, u'F');
    addKey(window.btnStop, u't');
    addKey(window.btnHelp, u'H');
    addKey(window.btnExit, u'x');
    const QChar kindKeys[] = {u'L', u'r', u'u', u'A', u'k'};
    for (int i = 0; i < window.ContentRadioGroup->count() && i < 5; ++i) {
        QRadioButton *item = window.ContentRadioGroup->item(i);
        item->setText(RadioGroup::tr(qPrintable(item->text())));
        addKey(item, kindKeys[i]);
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
