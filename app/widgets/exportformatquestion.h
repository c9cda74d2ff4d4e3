#pragma once
// The question both Export actions ask first: which format to write.
#include "content/exportpackage.h"

#include <QString>

#include <optional>

class QWidget;

// Asks which format to export in, offering `lastFormat` (an index, updated to
// the answer) first; nothing when the user cancels.  `label` says what is
// exported.
std::optional<content::ExportFormat> askExportFormat(QWidget *parent, const QString &label, int &lastFormat);
