// list: what a package holds, as the cabinet component reads it, and what
// its Content.ini says about it.
#include "cli/commands.h"

#include "content/privatefolder.h"
#include "cabinet/cabdirectory.h"
#include "cabinet/cabfiles.h"
#include "platform/files/filenames.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace cli {

namespace {

struct ListedFile
{
    QString name;
    qint64 size = 0;
    QDateTime date; // invalid when the stored words are no date
    // From the cabinet's own records; folder -1 when they were not found.
    QStringList attributes;
    QString method;
    int folder = -1;
};

struct Listing
{
    QString package;
    QString collection;
    QString title;
    QString id;
    QList<ListedFile> files;
    std::optional<CabinetDirectory> directory;
    QString error; // empty when the whole package was read
};

// Each listed file's attributes, folder and the folder's compression, from
// the cabinet's records.  The module lists the files in the order of those
// records but leaves out those continued from a previous cabinet and any it
// refused, so each entry is matched to the next record of its name and size.
void addRecords(Listing &listing)
{
    const CabinetDirectory &directory = *listing.directory;
    qsizetype next = 0;
    for (ListedFile &file : listing.files) {
        for (qsizetype i = next; i < directory.files.size(); ++i) {
            const CabinetDirectory::File &record = directory.files[i];
            if (record.folder == CabinetDirectory::kContinuedFromPrevious
                || record.folder == CabinetDirectory::kContinuedBothWays || record.name != file.name
                || qint64(record.size) != file.size)
                continue;
            file.attributes = CabinetDirectory::attributeNames(record.attributes);
            file.folder = directory.folderOf(record);
            if (file.folder >= 0)
                file.method = CabinetDirectory::methodName(directory.folders[file.folder].compression);
            next = i + 1;
            break;
        }
    }
}

// [General] of the package's Content.ini, read from a private copy: the
// package is unpacked into a folder of its own that is removed afterwards.
void describe(TCABFile &cabinet, Listing &listing)
{
    content::PrivateWorkingFolder folder;
    if (!folder.isValid())
        return;
    const QuietCabinetMessages quiet;
    cabinet.setTargetPath(folder.path());
    cabinet.Decompress();
    // A package the library could not read to its end (a bad checksum, cut
    // short, a part of a set, an unknown compression) is damaged: what was
    // read of it is not its description.
    if (cabinet.LastFailure() != TCABFile::Failure::None) {
        listing.error = cabinet.ErrorString();
        return;
    }
    const PackageDescription description = cli::readDescription(folder.path());
    listing.collection = description.collection;
    listing.title = description.title;
    listing.id = description.id;
}

Listing listPackage(const QString &package)
{
    Listing listing;
    listing.package = package;
    if (const QString problem = packageFileProblem(package); !problem.isEmpty()) {
        listing.error = problem;
        return listing;
    }
    TCABFile cabinet;
    cabinet.setCABFile(platform::absoluteFileName(package));
    cabinet.ReadContents();
    listing.directory = readCabinetDirectory(platform::absoluteFileName(package));
    const TCABFileContents &contents = *cabinet.CABFileContents();
    for (int i = 0; i < contents.Count(); ++i) {
        const TCABFileEntry &entry = *contents.Items(i);
        listing.files.append({entry.Name, entry.Size, entry.DateTime, {}, {}, -1});
    }
    if (listing.directory)
        addRecords(listing);
    if (cabinet.LastFailure() != TCABFile::Failure::None) {
        listing.error = cabinet.ErrorString();
        return listing;
    }
    describe(cabinet, listing);
    return listing;
}

QString dateText(const QDateTime &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

void printText(const Listing &listing)
{
    printOut(shown(platform::displayFileName(listing.package)) + u':');
    printOut(QStringLiteral("  Collection: %1").arg(shown(listing.collection)));
    printOut(QStringLiteral("  Title:      %1").arg(shown(listing.title)));
    printOut(QStringLiteral("  ID:         %1").arg(shown(listing.id)));
    printOut(QStringLiteral("  %1  %2  Name").arg(QStringLiteral("Size"), 10).arg(QStringLiteral("Date"), -19));
    qint64 total = 0;
    for (const ListedFile &file : listing.files) {
        printOut(QStringLiteral("  %1  %2  %3").arg(file.size, 10).arg(dateText(file.date), -19).arg(shown(file.name)));
        total += file.size;
    }
    printOut(QStringLiteral("  %1 files, %2 bytes").arg(listing.files.size()).arg(total));
}

QJsonObject toJson(const Listing &listing)
{
    QJsonArray files;
    for (const ListedFile &file : listing.files) {
        const bool recorded = file.folder >= 0;
        files.append(QJsonObject{
            {QStringLiteral("name"), file.name},
            {QStringLiteral("size"), file.size},
            {QStringLiteral("date"), file.date.isValid() ? QJsonValue(file.date.toString(Qt::ISODate))
                                                         : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("attributes"), recorded ? QJsonValue(QJsonArray::fromStringList(file.attributes))
                                                    : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("method"), recorded ? QJsonValue(file.method) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("folder"), recorded ? QJsonValue(file.folder) : QJsonValue(QJsonValue::Null)},
        });
    }
    QJsonObject object{
        {QStringLiteral("package"), platform::displayFileName(listing.package)},
        {QStringLiteral("collection"), listing.collection},
        {QStringLiteral("title"), listing.title},
        {QStringLiteral("id"), listing.id},
        {QStringLiteral("files"), files},
        {QStringLiteral("setId"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("index"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("totals"), QJsonValue(QJsonValue::Null)},
    };
    if (const std::optional<CabinetDirectory> &directory = listing.directory) {
        qint64 bytes = 0;
        for (const CabinetDirectory::File &record : directory->files)
            bytes += record.size;
        object.insert(QStringLiteral("setId"), directory->setId);
        object.insert(QStringLiteral("index"), directory->index);
        object.insert(QStringLiteral("totals"), QJsonObject{
                                                    {QStringLiteral("files"), directory->files.size()},
                                                    {QStringLiteral("folders"), directory->folders.size()},
                                                    {QStringLiteral("size"), bytes},
                                                    {QStringLiteral("cabinetSize"), qint64(directory->cabinetSize)},
                                                });
    }
    if (!listing.error.isEmpty())
        object.insert(QStringLiteral("error"), listing.error);
    return object;
}

} // namespace

int runList(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write JSON for scripts."));
    parser.addOption(json);
    if (const std::optional<int> status = parseCommand(parser, help, words, 1, -1))
        return *status;

    int status = exitOk;
    QJsonArray listings;
    bool first = true;
    for (const QString &package : parser.positionalArguments()) {
        const Listing listing = listPackage(package);
        if (!listing.error.isEmpty()) {
            printError(listing.error);
            status = exitFailure;
        }
        if (parser.isSet(json)) {
            listings.append(toJson(listing));
            continue;
        }
        // A package that could not be opened at all has nothing to show.
        if (!listing.error.isEmpty() && listing.files.isEmpty())
            continue;
        if (!first)
            printOut(QString());
        first = false;
        printText(listing);
    }
    if (parser.isSet(json))
        printOut(QString::fromUtf8(QJsonDocument(listings).toJson(QJsonDocument::Indented)).trimmed());
    return status;
}

} // namespace cli
