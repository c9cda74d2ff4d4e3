#pragma once
// What a batch action of the library did, said once for all its packages:
// a line for each, what failed first, with buttons to open what was made.
#include "content/library/batchactions.h"

#include <QDialog>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

class BatchOutcomeDialog : public QDialog
{
    Q_OBJECT
public:
    // `summary` heads the list.
    BatchOutcomeDialog(const QString &caption, const QString &summary, const QList<content::BatchOutcome> &outcomes,
                       QWidget *parent);

    // The buttons that open what was made, added when there is something.
    QPushButton *addOpenAll();    // "Open Them"
    QPushButton *addOpenFolder(); // "Open Folder"

    QPlainTextEdit *edtList = nullptr;
    QPushButton *btnOpenAll = nullptr;    // null until added
    QPushButton *btnOpenFolder = nullptr; // null until added
    QPushButton *btnClose = nullptr;

    // The lines of the list, for a reader and the tests.
    static QStringList lines(const QList<content::BatchOutcome> &outcomes);

private:
    QDialogButtonBox *m_buttons = nullptr;
};
