// build: a cabinet from a folder through the cabinet component's Compress.
#include "cli/commands.h"
#include "cli/texts.h"

#include "cabinet/cabfiles.h"
#include "platform/platformerror.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace cli {

namespace {

struct Compression
{
    TCompressionType type = TCABFile::typMSZIP;
    TLZXMemory memory = TCABFile::lzxLowest;
};

// "none", "mszip", "lzx" (the smallest window) or "lzx:15" to "lzx:21", the
// window as a power of two, as in the compression codes.
std::optional<Compression> parseCompression(const QString &text)
{
    const QString value = text.toLower();
    if (value == u"none")
        return Compression{TCABFile::typNone, TCABFile::lzxLowest};
    if (value == u"mszip")
        return Compression{TCABFile::typMSZIP, TCABFile::lzxLowest};
    if (value == u"lzx")
        return Compression{TCABFile::typLZX, TCABFile::lzxLowest};
    if (!value.startsWith(u"lzx:"))
        return std::nullopt;
    bool ok = false;
    const int window = value.mid(4).toInt(&ok);
    constexpr int smallestWindow = 15; // 32 KB
    constexpr int largestWindow = 21;  // 2 MB
    if (!ok || window < smallestWindow || window > largestWindow)
        return std::nullopt;
    return Compression{TCABFile::typLZX, static_cast<TLZXMemory>(window - smallestWindow)};
}

// Every file under `folder`, sub-folders included, in a stable order; each
// is stored under its path relative to the folder with "\" between folders,
// as cabinets store them.  The cabinet itself is left out when it lies
// inside the folder.
void addFolder(TCABFileContents &contents, const QString &folder, const QString &cabinetPath)
{
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QStringList files;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    const QString cabinet = QFileInfo(cabinetPath).absoluteFilePath();
    for (const QString &file : files) {
        if (QFileInfo(file).absoluteFilePath() == cabinet)
            continue;
        QString relativeFolder = QFileInfo(root.relativeFilePath(file)).path();
        if (relativeFolder == u".")
            relativeFolder.clear();
        TCABFileEntry *entry = contents.Add();
        entry->Name = file;
        entry->RelPath = relativeFolder.replace(u'/', u'\\');
    }
}

} // namespace

int runBuild(const CommandHelp &help, const QStringList &words)
{
    QCommandLineParser parser;
    const QCommandLineOption compressionOption(
        QStringLiteral("compression"), QStringLiteral("none, mszip (the default) or lzx:15 to lzx:21."),
        QStringLiteral("METHOD"), QStringLiteral("mszip"));
    parser.addOption(compressionOption);
    if (const std::optional<int> status = parseCommand(parser, help, words, 2, 2))
        return *status;
    const std::optional<Compression> compression = parseCompression(parser.value(compressionOption));
    if (!compression)
        return usageError(help, CommandLine::tr("unknown compression '%1'").arg(parser.value(compressionOption)));
    const QString folder = parser.positionalArguments().at(0);
    const QString cabinetPath = QFileInfo(parser.positionalArguments().at(1)).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        printError(CommandLine::tr("%1: no such folder").arg(folder));
        return exitFailure;
    }

    TCABFile cabinet;
    cabinet.setCompressionType(compression->type);
    cabinet.setLZXMemory(compression->memory);
    addFolder(*cabinet.CABFileContents(), folder, cabinetPath);
    cabinet.setCABFile(cabinetPath);
    try {
        if (!cabinet.Compress()) {
            printError(cabinet.ErrorString());
            return exitFailure;
        }
    } catch (const ECABFileError &e) {
        printError(cabinet.ErrorString().isEmpty() ? e.message() : cabinet.ErrorString());
        return exitFailure;
    } catch (const platform::PlatformError &e) {
        printError(e.message());
        return exitFailure;
    }
    return exitOk;
}

} // namespace cli
