#pragma once
// A framed group of radio buttons that answers with the index of the checked
// item, as the content kind is read from it.
#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

class QRadioButton;

class RadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit RadioGroup(const QStringList &items, QWidget *parent = nullptr);

    int itemIndex() const { return m_buttons.checkedId(); }
    // Checks the item without emitting itemChanged, as setting the index in
    // code does not count as the user's click.
    void setItemIndex(int index);
    QRadioButton *item(int index) const;
    int count() const;

signals:
    // The user picked an item other than the one checked before; a click on
    // the checked item changes nothing.
    void itemChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeItems();

    QButtonGroup m_buttons;
    // The index as the user or the program last left it.
    int m_index = -1;
};
