#include "cabinet/cabfiles.h"

#include "platform/cabinetlibrary.h"
#include "platform/winfiles.h"

TCABFile *ActiveCABFile = nullptr;

namespace {

// The component's version number, 1.5.2.0 from the highest byte down.
constexpr uint32_t kVersion = 0x01050200;

} // namespace

// ------------------------------------------------------------- ECABFileError

ECABFileError::ECABFileError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString ECABFileError::messageFor(int operationError)
{
    switch (operationError) {
    case 0:
        return QStringLiteral("No error");
    case 1:
        return QStringLiteral("Failure opening file to be stored in cabinet");
    case 2:
        return QStringLiteral("Failure reading file to be stored in cabinet");
    case 3:
        return QStringLiteral("Insufficient memory in FCI");
    case 4:
        return QStringLiteral("Could not create a temporary file");
    case 5:
        return QStringLiteral("Unknown compression type");
    case 6:
        return QStringLiteral("Could not create cabinet file");
    case 7:
        return QStringLiteral("Client requested abort");
    case 8:
        return QStringLiteral("Failure compressing data");
    default:
        return QStringLiteral("Unknown error");
    }
}

// ----------------------------------------------------------- TCABFileContents

TCABFileEntry *TCABFileContents::Add()
{
    m_items.push_back(std::make_unique<TCABFileEntry>(this));
    return m_items.back().get();
}

void TCABFileContents::AddFiles(const QString &Mask)
{
    AddFiles(Mask, QString());
}

void TCABFileContents::AddFiles(const QString &Mask, const QString &RelPath)
{
    const qsizetype slash = Mask.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = Mask.left(slash + 1);
    const QString namePart = Mask.mid(slash + 1);
    std::vector<platform::FoundEntry> found;
    if (!platform::findEntries(folderPart.isEmpty() ? QStringLiteral(".") : folderPart, namePart, found))
        return;
    for (const platform::FoundEntry &entry : found) {
        if (entry.attributes & platform::faDirectory)
            continue;
        TCABFileEntry *item = Add();
        item->Name = folderPart + entry.name;
        item->RelPath = RelPath;
    }
}

bool TCABFileContents::addItem(const QList<std::pair<QString, QVariant>> &values, QString *error)
{
    TCABFileEntry *item = Add();
    for (const auto &[name, value] : values) {
        if (name == QLatin1String("Name")) {
            item->Name = value.toString();
        } else if (name == QLatin1String("RelPath")) {
            item->RelPath = value.toString();
        } else {
            m_items.pop_back();
            if (error)
                *error = QStringLiteral("Property %1 does not exist").arg(name);
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ TCABFile

TCABFile::TCABFile(QObject *owner)
    : QObject(owner)
    , m_contents(std::make_unique<TCABFileContents>(this))
{
}

TCABFile::~TCABFile()
{
    // Never leave the write callback a component that is gone.
    if (ActiveCABFile == this)
        ActiveCABFile = nullptr;
}

QString TCABFile::Version() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((kVersion >> 24) & 0xFF)
        .arg((kVersion >> 16) & 0xFF)
        .arg((kVersion >> 8) & 0xFF)
        .arg(kVersion & 0xFF);
}

platform::FormCollection *TCABFile::formCollection(const QString &property)
{
    return property == QLatin1String("CABFileContents") ? m_contents.get() : nullptr;
}

uint16_t TCABFile::compressionCode(TCompressionType type, TLZXMemory memory)
{
    switch (type) {
    case typNone:
        return 0;
    case typMSZIP:
        return 1;
    case typLZX:
        // LZX in bits 0-3, the window as a power of two (15 for 32 KB up to
        // 21 for 2 MB) in bits 8-12.
        return static_cast<uint16_t>(((15 + static_cast<int>(memory)) << 8) | 3);
    }
    return 0;
}

QString TCABFile::effectiveLibraryPath() const
{
    return m_libraryPath.isEmpty() ? platform::CabinetLibrary::defaultPath() : m_libraryPath;
}

void TCABFile::rethrowPending()
{
    if (m_pending) {
        std::exception_ptr pending = m_pending;
        m_pending = nullptr;
        std::rethrow_exception(pending);
    }
}

bool TCABFile::CreateFolderPath(const QString &Folder)
{
    QString folder = Folder;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    // An empty text is the root (or the current directory): nothing to make.
    if (folder.isEmpty() || platform::directoryExists(folder))
        return true;
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (parent == folder)
        return true;
    return CreateFolderPath(parent) && platform::createDirectory(folder);
}
