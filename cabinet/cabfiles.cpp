/*
 * Fills the cabinet component's entry list from wildcard masks, turns its settings into an FCI
 * compression code and puts its failures into words. The outcome of an operation is kept as a
 * failure kind, a library code, the side of the library it came from and an optional detail.
 * ErrorString joins these with the display name when asked, taking its reasons from messageFor for
 * building and fdiReason for reading, so the text follows the paths and names set at that moment.
 * An exception parked during a library call is thrown again by rethrowPending once the library has
 * returned.
 */
#include "cabinet/cabfiles.h"

#include "platform/cabinet/cabinetlibrary.h"
#include "platform/cabinet/fdifci.h"
#include "platform/files/winfiles.h"

#include <QFileInfo>

thread_local TCABFile *ActiveCABFile = nullptr;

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
        return TCABFile::tr("No error");
    case 1:
        return TCABFile::tr("Failure opening file to be stored in cabinet");
    case 2:
        return TCABFile::tr("Failure reading file to be stored in cabinet");
    case 3:
        return TCABFile::tr("Insufficient memory in FCI");
    case 4:
        return TCABFile::tr("Could not create a temporary file");
    case 5:
        return TCABFile::tr("Unknown compression type");
    case 6:
        return TCABFile::tr("Could not create cabinet file");
    case 7:
        return TCABFile::tr("Client requested abort");
    case 8:
        return TCABFile::tr("Failure compressing data");
    default:
        return TCABFile::tr("Unknown error");
    }
}

// ----------------------------------------------------------- TCABFileContents

TCABFileEntry *TCABFileContents::Add()
{
    // The list holds pointers to entries, so an address handed out here stays valid while the list
    // grows, until Clear or destruction frees the entry.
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
        // The folder part still ends in its slash, so joining gives a usable path. The "." used
        // for searching the current directory does not enter the name.
        item->Name = folderPart + entry.name;
        item->RelPath = RelPath;
    }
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

uint16_t TCABFile::compressionCode(TCompressionType type, TLZXMemory memory)
{
    // The window counts for LZX alone, and its exponent is the enum's position plus 15, so the
    // order of TLZXMemory matters: lzxLowest gives 0x0F03, lzxHighest 0x1503.
    // CabinetDirectory::methodName reads the same layout back.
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

// The detail of an earlier failure is dropped here, so a new one has to be set after this call.
// m_lastErrorFromFci is left as it was and must be set separately.
void TCABFile::setFailure(Failure failure, int libraryError)
{
    m_lastFailure = failure;
    m_lastLibraryError = libraryError;
    m_lastDetail.clear();
}

namespace {

// These are clauses without a capital or full stop, because ErrorString places them after a colon
// and ends the sentence itself.
QString fdiReason(int code)
{
    switch (code) {
    case FDIERROR_CABINET_NOT_FOUND:
        return TCABFile::tr("the file cannot be opened");
    case FDIERROR_NOT_A_CABINET:
        return TCABFile::tr("it is not a cabinet");
    case FDIERROR_UNKNOWN_CABINET_VERSION:
        return TCABFile::tr("its cabinet format version is unknown");
    case FDIERROR_CORRUPT_CABINET:
        return TCABFile::tr("it is damaged");
    case FDIERROR_ALLOC_FAIL:
        return TCABFile::tr("there is not enough memory");
    case FDIERROR_BAD_COMPR_TYPE:
        return TCABFile::tr("it uses a compression method that is not known");
    case FDIERROR_MDI_FAIL:
        return TCABFile::tr("its compressed data is damaged");
    case FDIERROR_TARGET_FILE:
        return TCABFile::tr("a file could not be written");
    case FDIERROR_RESERVE_MISMATCH:
        return TCABFile::tr("its reserved areas do not agree");
    case FDIERROR_WRONG_CABINET:
        return TCABFile::tr("it is one part of a set split over several cabinets");
    case FDIERROR_USER_ABORT:
        return TCABFile::tr("the extraction was stopped");
    case FDIERROR_EOF:
        return TCABFile::tr("it ends before its data does");
    default:
        return TCABFile::tr("the cabinet library reported error %1").arg(code);
    }
}

} // namespace

QString TCABFile::DisplayName() const
{
    return m_displayName.isEmpty() ? QFileInfo(m_cabFile).fileName() : m_displayName;
}

QString TCABFile::ErrorString() const
{
    const QString name = DisplayName();
    switch (m_lastFailure) {
    case Failure::None:
        return QString();
    case Failure::CannotOpen:
        return TCABFile::tr("Cannot open \"%1\".").arg(name);
    case Failure::LibraryMissing:
        return TCABFile::tr("The cabinet library \"%1\" cannot be loaded.").arg(effectiveLibraryPath());
    case Failure::NotCabinet:
        return TCABFile::tr("\"%1\" is not a cabinet.").arg(name);
    case Failure::LibraryError:
        // FCI and FDI number their errors separately, so the same code means different things;
        // this flag picks the table that explains it.
        if (m_lastErrorFromFci) {
            QString text =
                TCABFile::tr("Cannot build \"%1\": %2.").arg(name, ECABFileError::messageFor(m_lastLibraryError));
            if (!m_lastDetail.isEmpty())
                text += QLatin1Char(' ') + m_lastDetail;
            return text;
        }
        return TCABFile::tr("Cannot read \"%1\": %2.").arg(name, fdiReason(m_lastLibraryError));
    case Failure::Aborted:
        // Here the detail replaces the general sentence, where a build error above appends it.
        if (!m_lastDetail.isEmpty())
            return m_lastDetail;
        return TCABFile::tr("Work on \"%1\" was stopped before it was done.").arg(name);
    }
    return QString();
}

QString TCABFile::effectiveLibraryPath() const
{
    return m_libraryPath.isEmpty() ? platform::CabinetLibrary::defaultPath() : m_libraryPath;
}

void TCABFile::rethrowPending()
{
    // The member is cleared before the throw, so the same exception cannot surface again in a
    // later operation; the local copy keeps it alive meanwhile.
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
    // The parent keeps its slash, which the next call chops off. For "a/b" with neither folder
    // present, the calls go down to "a", whose parent is empty and counts as present; then "a" and
    // "a/b" are made in that order.
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (parent == folder)
        return true;
    // A parent that cannot be made stops the chain before its child is tried.
    return CreateFolderPath(parent) && platform::createDirectory(folder);
}
