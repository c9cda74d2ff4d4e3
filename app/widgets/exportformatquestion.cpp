/*
 * Runs a modal list of three formats and turns the chosen text back into its position, which is
 * both the caller's remembered answer and the index of the returned value.
 */
#include "app/widgets/exportformatquestion.h"

#include <QCoreApplication>
#include <QInputDialog>

#include <algorithm>

namespace {

// Its name is the translations' context.
class ExportFormatQuestion
{
    Q_DECLARE_TR_FUNCTIONS(ExportFormatQuestion)
};

} // namespace

std::optional<content::ExportFormat> askExportFormat(QWidget *parent, const QString &label, int &lastFormat)
{
    const QStringList formats{ExportFormatQuestion::tr("Web page (.html)"),
                              ExportFormatQuestion::tr("Mail template (.eml)"),
                              ExportFormatQuestion::tr("Stationery folder")};
    // Must keep the order of `formats`, as one index serves both: 1 is the mail template's text
    // and Eml.
    const content::ExportFormat values[] = {content::ExportFormat::Html, content::ExportFormat::Eml,
                                            content::ExportFormat::Folder};
    QInputDialog ask(parent);
    ask.setObjectName(QStringLiteral("ExportFormatDialog"));
    ask.setWindowTitle(ExportFormatQuestion::tr("Export"));
    ask.setLabelText(label);
    ask.setComboBoxItems(formats);
    // An index out of range is pulled to the nearest entry: 7 offers index 2, -1 offers index 0.
    ask.setTextValue(formats.at(std::clamp(lastFormat, 0, int(formats.size()) - 1)));
    ask.setComboBoxEditable(false);
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    lastFormat = std::max(0, int(formats.indexOf(ask.textValue())));
    return values[lastFormat];
}
