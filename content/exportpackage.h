#pragma once
// Export: a package as a standard document other programs open, for users
// whose mail client is gone.  Three formats:
//   html    one self-contained web page, every picture inside it as data:;
//   eml     a mail template (MIME multipart/related: the page, each picture
//           an inline part it names by cid:, a sound as an attachment),
//           which Thunderbird opens with "Edit as New Message";
//   folder  the page and its pictures side by side, the stationery layout of
//           the desktop mail programs on Windows.
// Letters and e-cards give their page (standardpage.h); an animation a page
// showing it; a sound a page with a player, the sound beside it; a skin a
// page of its pictures.  What the package's page held that runs or reaches
// elsewhere is left out and said.  An export never replaces a file: a name
// taken gets " (2)", " (3)" ... before its extension.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace content {

enum class ExportFormat { Html, Eml, Folder };

// "html", "eml" or "folder"; nothing for any other word.
std::optional<ExportFormat> exportFormatNamed(const QString &name);

struct ExportRequest
{
    int kind = 0;
    QString packageFolder; // the package unpacked, its files at the top
    ExportFormat format = ExportFormat::Html;
    QString targetFolder; // must exist
    // The name's parts; the package's own file name where both are empty.
    QString collection;
    QString title;
    QString packageName;
};

struct ExportResult
{
    bool exported = false;
    QString path;         // the file (or, for a folder, the folder) written
    QStringList dropped;  // what the package held that the export leaves out
    QString error;        // when not exported; nothing was left behind
};

ExportResult exportPackage(const ExportRequest &request);

// The name an export takes in `folder`: "Collection - Title" with the
// characters a file name cannot hold as "_", then " (2)" ... until neither
// the name with `extension` nor a folder of the name is there (letter case
// ignored).
QString exportName(const QString &folder, const QString &collection, const QString &title,
                   const QString &packageName, const QString &extension);

} // namespace content
