#pragma once
// What a batch action of the library did, said once for all its packages:
// a line for each, what failed first, with buttons to open what was made.
#include "content/library/batchactions.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class BatchOutcomeDialog : public QDialog
{
    Q_OBJECT
public:
    // `summary` heads the list; `openAll` (when set) offers the written
    // files to the desktop, `folder` (when not empty) opens that folder.
    BatchOutcomeDialog(const QString &caption, const QString &summary, const QList<content::BatchOutcome> &outcomes,
                       QWidget *parent);

    QPlainTextEdit *edtList = nullptr;
    QPushButton *btnOpenAll = nullptr;    // "Open Them"; hidden unless asked for
    QPushButton *btnOpenFolder = nullptr; // hidden unless asked for
    QPushButton *btnClose = nullptr;

    // The lines of the list, for a reader and the tests.
    static QStringList lines(const QList<content::BatchOutcome> &outcomes);
};
