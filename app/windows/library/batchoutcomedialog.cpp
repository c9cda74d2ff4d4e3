/*
 * Shows the outcome of a batch as read-only text, failures first. The static lines() makes the
 * text without needing a dialog, and the constructor puts it above a button row that holds only
 * Close. The two add functions extend that row and return their buttons unconnected, so what a
 * click does is up to the caller.
 */
#include "app/windows/library/batchoutcomedialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QStringList BatchOutcomeDialog::lines(const QList<content::BatchOutcome> &outcomes)
{
    // Two lists put failures first and keep the given order within each group: A done, B failed, C
    // done is listed as B, A, C.
    QStringList failed, done;
    for (const content::BatchOutcome &outcome : outcomes) {
        const QString name = QFileInfo(outcome.package).fileName();
        if (!outcome.error.isEmpty()) {
            // simplified() folds line breaks in the message, so it stays on one line. Both values
            // go into one arg() call, so a "%2" within a file name is not replaced.
            failed << tr("%1: not done: %2").arg(name, outcome.error.simplified());
        } else {
            done << (outcome.written.isEmpty() ? name
                                               : tr("%1 \u2192 %2").arg(name, QDir::toNativeSeparators(outcome.written)));
        }
        // Notes go to the same list as their package, straight after its line, and so stay below
        // it.
        for (const QString &note : outcome.notes)
            (outcome.error.isEmpty() ? done : failed) << QStringLiteral("    ") + note.simplified();
    }
    return failed + done;
}

BatchOutcomeDialog::BatchOutcomeDialog(const QString &caption, const QString &summary,
                                       const QList<content::BatchOutcome> &outcomes, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("BatchOutcomeDialog"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(summary, this);
    heading->setObjectName(QStringLiteral("lblSummary"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    edtList = new QPlainTextEdit(lines(outcomes).join(u'\n'), this);
    edtList->setObjectName(QStringLiteral("edtList"));
    edtList->setReadOnly(true);
    // Long paths scroll sideways, so each entry keeps to one line.
    edtList->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtList->setAccessibleName(summary);
    layout->addWidget(edtList);
    heading->setBuddy(edtList);

    m_buttons = new QDialogButtonBox(this);
    btnClose = m_buttons->addButton(QDialogButtonBox::Close);
    btnClose->setDefault(true);
    // Close has the reject role, so the box reports its click as rejected.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    resize(640, 360);
}

QPushButton *BatchOutcomeDialog::addOpenAll()
{
    // With the action role a click neither accepts nor rejects, and the dialog stays open.
    btnOpenAll = m_buttons->addButton(tr("&Open Them"), QDialogButtonBox::ActionRole);
    btnOpenAll->setObjectName(QStringLiteral("btnOpenAll"));
    return btnOpenAll;
}

QPushButton *BatchOutcomeDialog::addOpenFolder()
{
    btnOpenFolder = m_buttons->addButton(tr("Open &Folder"), QDialogButtonBox::ActionRole);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    return btnOpenFolder;
}
