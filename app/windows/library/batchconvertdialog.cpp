/*
 * Asks for one collection for a batch of packages and, if wanted, a pattern for their titles. The
 * constructor builds the fields and connects them to updateOk(), which keeps the Convert button
 * disabled until there is something to change. Nothing is converted here; choice() only hands back
 * what was entered.
 */
#include "app/windows/library/batchconvertdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

BatchConvertDialog::BatchConvertDialog(const QStringList &packages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("BatchConvertDialog"));
    // first() needs a list that is not empty, and is reached only with exactly one package.
    setWindowTitle(packages.size() == 1 ? tr("Convert \"%1\"").arg(QFileInfo(packages.first()).fileName())
                                        : tr("Convert %1 Packages").arg(packages.size()));
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Each package gets a new name in its kind's folder and its registry entry, "
                                "and the package it replaces goes to the trash, as Convert does."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    edtCollection = new QLineEdit(this);
    edtCollection->setObjectName(QStringLiteral("edtCollection"));
    edtCollection->setPlaceholderText(tr("each keeps its own"));
    auto *collectionLabel = new QLabel(tr("New &collection:"), this);
    // The buddy lets the label's shortcut letter move the focus to the field.
    collectionLabel->setBuddy(edtCollection);
    form->addRow(collectionLabel, edtCollection);
    layout->addLayout(form);

    rbKeepTitles = new QRadioButton(tr("Each &keeps its title"), this);
    rbKeepTitles->setObjectName(QStringLiteral("rbKeepTitles"));
    rbPattern = new QRadioButton(tr("&Titles made from:"), this);
    rbPattern->setObjectName(QStringLiteral("rbPattern"));
    // Checked before the toggled signal is connected, so no handler runs yet; the disabled pattern
    // field below matches this starting state.
    rbKeepTitles->setChecked(true);
    edtPattern = new QLineEdit(QStringLiteral("{title}"), this);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    edtPattern->setEnabled(false);
    edtPattern->setAccessibleName(tr("Title pattern"));
    auto *hint = new QLabel(tr("{title} is the package's title, {collection} its collection, {n} its number "
                               "in the batch."),
                            this);
    hint->setWordWrap(true);
    // A screen reader gets the placeholders explained at the field itself, as the hint is a
    // separate label.
    edtPattern->setAccessibleDescription(hint->text());
    layout->addWidget(rbKeepTitles);
    layout->addWidget(rbPattern);
    layout->addWidget(edtPattern);
    layout->addWidget(hint);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes: the button keeps its accepting role.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Convert"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Radio buttons with the same parent exclude each other, so this one's signal reports a change
    // in either direction.
    connect(rbPattern, &QRadioButton::toggled, edtPattern, [this](bool on) {
        // Enabled first, because a disabled field cannot take the focus.
        edtPattern->setEnabled(on);
        if (on)
            edtPattern->setFocus();
        updateOk();
    });
    connect(edtCollection, &QLineEdit::textChanged, this, &BatchConvertDialog::updateOk);
    connect(edtPattern, &QLineEdit::textChanged, this, &BatchConvertDialog::updateOk);
    // No signal has fired yet; this call gives the button its first state, disabled.
    updateOk();
}

BatchConvertChoice BatchConvertDialog::choice() const
{
    // A pattern typed earlier stays in its field when titles are kept, but is not returned.
    return {edtCollection->text(), rbPattern->isChecked() ? edtPattern->text() : QString()};
}

// Nothing to change is nothing to convert; a pattern without {n} is allowed,
// as Convert numbers names that are taken.
void BatchConvertDialog::updateOk()
{
    auto *buttons = findChild<QDialogButtonBox *>();
    // The pattern counts only while its radio button is checked: with no collection entered, the
    // initial "{title}" enables nothing until rbPattern is chosen.
    const bool pattern = rbPattern->isChecked() && !edtPattern->text().trimmed().isEmpty();
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!edtCollection->text().trimmed().isEmpty() || pattern);
}
