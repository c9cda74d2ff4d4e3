#pragma once
// What a batch Convert of the library asks: one new collection for all, and
// either each package's own title or titles made from a pattern.
#include <QDialog>

#include <optional>

class QLineEdit;
class QRadioButton;

struct BatchConvertChoice
{
    QString collection;   // empty: each keeps its own
    QString titlePattern; // empty: each keeps its title
};

class BatchConvertDialog : public QDialog
{
    Q_OBJECT
public:
    // `packages`: the paths of the packages to convert.
    BatchConvertDialog(const QStringList &packages, QWidget *parent);

    BatchConvertChoice choice() const;

    QLineEdit *edtCollection = nullptr;
    QRadioButton *rbKeepTitles = nullptr;
    QRadioButton *rbPattern = nullptr;
    QLineEdit *edtPattern = nullptr;

private:
    void updateOk();
};
