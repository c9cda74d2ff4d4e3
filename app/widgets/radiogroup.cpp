/*
 * Builds one exclusive radio button for each text, with its position as the button's id, so id,
 * item index and row are the same number. A click and setItemIndex both record that number in
 * m_index, but only a click that changes it emits itemChanged. Resizing lays the buttons out
 * again, while painting draws just the frame.
 */
#include "app/widgets/radiogroup.h"

#include <QPainter>
#include <QRadioButton>

namespace {
constexpr int margin = 8;
}

RadioGroup::RadioGroup(const QStringList &items, QWidget *parent)
    : QWidget(parent)
{
    m_buttons.setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(QStringLiteral("item%1").arg(i));
        m_buttons.addButton(button, i);
    }
    // idClicked does not come from setChecked, so setItemIndex stays silent.
    connect(&m_buttons, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == m_index)
            return;
        m_index = index;
        emit itemChanged(index);
    });
    placeItems();
}

void RadioGroup::setItemIndex(int index)
{
    // An index without a button, such as 3 in a group of three, leaves the checked item and
    // m_index as they were.
    if (QAbstractButton *button = m_buttons.button(index)) {
        button->setChecked(true);
        m_index = index;
    }
}

QRadioButton *RadioGroup::item(int index) const
{
    return qobject_cast<QRadioButton *>(m_buttons.button(index));
}

int RadioGroup::count() const
{
    return static_cast<int>(m_buttons.buttons().size());
}

void RadioGroup::resizeEvent(QResizeEvent *)
{
    placeItems();
}

// The items share the inner height evenly, top to bottom.
void RadioGroup::placeItems()
{
    const int n = count();
    if (n == 0)
        return;
    // Whole pixels: at height 113 three items get (113 - 16) / 3 = 32 each, and the odd pixel
    // stays below the last.
    const int rowHeight = (height() - 2 * margin) / n;
    for (int i = 0; i < n; ++i) {
        QRadioButton *button = item(i);
        button->setGeometry(margin + 4, margin + i * rowHeight, width() - 2 * margin - 4, rowHeight);
    }
}

void RadioGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
