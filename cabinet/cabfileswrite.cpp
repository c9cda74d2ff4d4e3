// Building a cabinet through the library's FCI side.
#include "cabinet/cabfiles.h"

#include "cabinet/cabinetmessages.h"
#include "cabinet/dosdatetime.h"
#include "cabinet/storedname.h"
#include "platform/cabinet/cabinetlibrary.h"
#include "platform/cabinet/fdifci.h"
#include "platform/files/atomicfile.h"
#include "platform/files/filenames.h"
#include "platform/files/legacyfile.h"
#include "platform/files/winfiles.h"
#include "platform/platformerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using platform::LegacyFile;

namespace {

// What the read and write callbacks answer on failure. It has to differ from 0, which is a valid
// count, for example when a read finds the end of the file.
constexpr UINT kTransferFailed = static_cast<UINT>(-1);

// Cabinet parameters: every build is meant to fit in one cabinet.
constexpr ULONG kMaxCabinetSize = 2147483647;
constexpr ULONG kFolderThreshold = 900000;
constexpr int kCabinetNumber = 1;
constexpr USHORT kSetId = 12345;
constexpr char kDiskName[] = "CAB";

// Attributes stored for a source: read-only, hidden, system, archive.
constexpr uint32_t kStoredAttributeMask = 0x27;

// Owns a compression context, so that the library's temporary files are
// removed whatever way the build ends.
class FciContext
{
public:
    // Takes ownership of `context`, which may be null: Compress wraps the result of FCICreate
    // first and tests it through get() afterwards.
    FciContext(HFCI context, PFNFCIDESTROY destroy)
        : m_context(context)
        , m_destroy(destroy)
    {
    }
    ~FciContext()
    {
        if (m_context)
            m_destroy(m_context);
    }
    // A copy would hand the same context to FCIDestroy twice.
    FciContext(const FciContext &) = delete;
    FciContext &operator=(const FciContext &) = delete;

    HFCI get() const { return m_context; }

private:
    HFCI m_context;
    PFNFCIDESTROY m_destroy;
};

// Copies `text` with its closing zero, whole or not at all, so a path is never cut short into a
// different one. The limit is in encoded bytes, not characters: a field of 256 bytes takes a text
// of at most 255.
bool copyTo(char *field, size_t fieldSize, const QByteArray &text)
{
    if (static_cast<size_t>(text.size()) + 1 > fieldSize)
        return false;
    std::memcpy(field, text.constData(), static_cast<size_t>(text.size()) + 1);
    return true;
}

// Relative names are taken from the current directory, so a change of directory during a build
// would change which files are meant.
QString fullPath(const QString &name)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(name));
}

[[noreturn]] void throwOpenError(const QString &path, int error)
{
    throw platform::PlatformError(
        TCABFile::tr("Cannot open file \"%1\". %2")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}

// The size of a source: first through an ordinary read-write open, then, when
// that fails or finds nothing, through a read-only open, which also reaches
// files we may not write.
int64_t sourceSize(const QString &path)
{
    const QByteArray native = platform::encodeFileName(path);
    int64_t size = 0;
    intptr_t handle = LegacyFile::open(native.constData(), LegacyFile::kReadWrite);
    if (handle != LegacyFile::kInvalidHandle) {
        size = LegacyFile::size(handle);
        LegacyFile::close(handle);
    }
    // An empty file takes this way too and simply yields 0 a second time. A folder gets here
    // because it cannot be opened for writing.
    if (handle == LegacyFile::kInvalidHandle || size <= 0) {
        handle = LegacyFile::open(native.constData(), LegacyFile::kReadOnly);
        if (handle == LegacyFile::kInvalidHandle)
            throwOpenError(path, LegacyFile::lastError());
        size = LegacyFile::size(handle);
        const bool folder = LegacyFile::isFolder(handle);
        LegacyFile::close(handle);
        // A folder opens read-only here but can never be packed as a file.
        if (folder)
            throwOpenError(path, EISDIR);
    }
    // A size that could not be read comes back negative and counts as 0, so that it cannot lower
    // the total shown as progress.
    return std::max<int64_t>(size, 0);
}

// "sub" + "a.txt" -> "sub\a.txt": cabinets separate folders with "\".
QString storedNameFor(const TCABFileEntry &entry)
{
    // Without a "/" lastIndexOf gives -1, so mid(0) keeps the whole name. The folders of the
    // source path are dropped here; only RelPath decides the folder inside the cabinet.
    const QString fileName = entry.Name.mid(entry.Name.lastIndexOf(QLatin1Char('/')) + 1);
    if (entry.RelPath.isEmpty())
        return fileName;
    QString folder = entry.RelPath;
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder + fileName;
}

} // namespace

// The library calls these as plain C functions, so they are static and find the component through
// the context pointer given to FCICreate. No exception may leave them: one from the progress
// handler is parked in m_pending, and Compress throws it again once the library has returned.
class FciCallbacks
{
public:
    static int DIAMONDAPI filePlaced(PCCAB, char *, LONG, BOOL, void *) { return 0; }
    // malloc(0) may return null, which the library would take for lack of memory, so at least one
    // byte is asked for.
    static void *DIAMONDAPI alloc(ULONG size) { return std::malloc(size ? size : 1); }
    static void DIAMONDAPI free(void *block) { std::free(block); }

    static INT_PTR DIAMONDAPI open(char *name, int flags, int /*mode*/, int *err, void *)
    {
        *err = 0;
        // Open-or-create keeps an existing file's content: the library's
        // temporary files already exist when it opens them.
        if (flags & _O_CREAT)
            return LegacyFile::openOrCreate(name, (flags & _O_TRUNC) != 0);
        return LegacyFile::open(name, flags);
    }

    static UINT DIAMONDAPI read(INT_PTR handle, void *buffer, UINT count, int *err, void *)
    {
        *err = 0;
        const int32_t done = LegacyFile::read(handle, buffer, count);
        if (done < 0) {
            report(LegacyFile::lastError());
            return kTransferFailed;
        }
        return static_cast<UINT>(done);
    }

    static UINT DIAMONDAPI write(INT_PTR handle, void *buffer, UINT count, int *err, void *)
    {
        *err = 0;
        const int32_t done = LegacyFile::write(handle, buffer, count);
        if (done < 0) {
            report(LegacyFile::lastError());
            return kTransferFailed;
        }
        return static_cast<UINT>(done);
    }

    static int DIAMONDAPI close(INT_PTR handle, int *err, void *)
    {
        *err = 0;
        const int result = LegacyFile::close(handle);
        if (result < 0)
            report(LegacyFile::lastError());
        return result;
    }

    static LONG DIAMONDAPI seek(INT_PTR handle, LONG offset, int origin, int *err, void *)
    {
        *err = 0;
        const int32_t position = LegacyFile::seek(handle, offset, origin);
        if (position < 0)
            report(LegacyFile::lastError());
        return position;
    }

    // The outcome of the removal is not passed on: a temporary file left behind does not fail the
    // build.
    static int DIAMONDAPI remove(char *name, int *err, void *)
    {
        *err = 0;
        LegacyFile::remove(name);
        return 0;
    }

    static BOOL DIAMONDAPI tempFile(char *buffer, int size, void *)
    {
        // The file is created here, not just named, so the name stays taken until the library
        // opens it through open().
        const QString path = LegacyFile::createTempFile(QDir::tempPath(), QStringLiteral("CAB"));
        if (path.isEmpty())
            return FALSE;
        const QByteArray native = platform::encodeFileName(path);
        // The name must fit with its closing zero. Otherwise the library never learns of the file
        // and could not remove it, so it is removed here.
        if (size <= 0 || !copyTo(buffer, static_cast<size_t>(size), native)) {
            LegacyFile::remove(native.constData());
            return FALSE;
        }
        return TRUE;
    }

    // FALSE refuses a further cabinet, so an add or flush that would need one fails and Compress
    // throws.
    static BOOL DIAMONDAPI nextCabinet(PCCAB parameters, ULONG, void *)
    {
        std::snprintf(parameters->szCab, sizeof parameters->szCab, "FOO%d", parameters->iCab);
        return FALSE;
    }

    static LONG DIAMONDAPI status(UINT type, ULONG, ULONG uncompressed, void *context)
    {
        if (type == statusFolder || type == statusCabinet)
            return 0;
        if (type != statusFile)
            return -1;
        auto *component = static_cast<TCABFile *>(context);
        if (!component)
            return 0;
        try {
            // The sum counts uncompressed bytes, the same measure as m_sourceTotal, so the two can
            // be compared however well the data packs.
            component->m_bytesDone += uncompressed;
            if (component->m_onCompressProgress)
                component->m_onCompressProgress(component, clamp(component->m_bytesDone), clamp(component->m_sourceTotal));
        } catch (...) {
            // The -1 makes the library give up; the parked exception then tells Compress the real
            // cause.
            component->m_pending = std::current_exception();
            return -1;
        }
        return 0;
    }

    // Opens a source for the library and supplies the time and attributes to store with it. On
    // success the handle stays open and the library ends it through close(); on failure it must be
    // closed here, as the library never receives it.
    static INT_PTR DIAMONDAPI openInfo(char *name, USHORT *date, USHORT *time, USHORT *attributes, int *err,
                                       void *context)
    {
        const intptr_t handle = LegacyFile::open(name, LegacyFile::kReadOnly);
        if (handle == LegacyFile::kInvalidHandle) {
            *err = LegacyFile::lastError();
            return -1;
        }
        const QDateTime modified = LegacyFile::lastWriteTime(handle);
        if (!modified.isValid()) {
            *err = LegacyFile::lastError();
            LegacyFile::close(handle);
            return -1;
        }
        DosDateTime::fromDateTime(modified, *date, *time);
        const int64_t found = platform::fileAttributes(platform::decodeFileName(name));
        // Attributes that cannot be read are stored as 0. The mask drops all other bits, so 0xA1
        // becomes 0x21, and the UTF-8 name flag can come only from the step below.
        uint16_t stored = found < 0 ? 0 : static_cast<uint16_t>(found & kStoredAttributeMask);
        const auto *component = static_cast<const TCABFile *>(context);
        if (component && component->m_storedNameIsUtf8)
            stored |= _A_NAME_IS_UTF;
        *attributes = stored;
        *err = 0;
        return handle;
    }

private:
    // The progress handler takes 32-bit numbers. A total of 3,000,000,000 is shown as
    // 2,147,483,647, and the done count stops at the same value.
    static int32_t clamp(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

    // The message seam is the application's; whatever it throws stays here.
    static void report(int error)
    {
        try {
            ReportSystemError(error);
        } catch (...) {
        }
    }
};

// Returns false only when the library or one of its functions is missing; later failures are
// thrown, with the failure recorded first. The local objects are declared in an order that
// matters: the context goes first, while the library is still loaded and `error` and `parameters`
// still exist.
bool TCABFile::Compress()
{
    // FCI and FDI number their errors separately, so the stored code needs this to be read
    // correctly; ProcessCabinet sets it to false.
    m_lastErrorFromFci = true;
    setFailure(Failure::None);
    platform::CabinetLibrary library(effectiveLibraryPath());
    if (!library.isLoaded()) {
        setFailure(Failure::LibraryMissing);
        return false;
    }
    const auto fciCreate = library.function<PFNFCICREATE>("FCICreate");
    const auto fciDestroy = library.function<PFNFCIDESTROY>("FCIDestroy");
    const auto fciAddFile = library.function<PFNFCIADDFILE>("FCIAddFile");
    const auto fciFlushCabinet = library.function<PFNFCIFLUSHCABINET>("FCIFlushCabinet");
    if (!fciCreate || !fciDestroy || !fciAddFile || !fciFlushCabinet) {
        setFailure(Failure::LibraryMissing);
        return false;
    }

    // "out/a.cab" gives "out/" and "a.cab"; "a.cab" gives an empty folder and the whole name;
    // "out/" has no file name and is refused.
    const qsizetype slash = m_cabFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = m_cabFile.left(slash + 1);
    const QString fileName = m_cabFile.mid(slash + 1);
    if (fileName.isEmpty())
        throw fciFailure(FCIERR_CAB_FILE);
    // The library writes the new cabinet beside its final name and it takes
    // that name only once complete: a failed build leaves any earlier file of
    // that name as it was, and no half-written cabinet.
    platform::ReplacementFile pending(fullPath(m_cabFile));
    // The handle is given up at once, as the library opens the file itself by the name placed in
    // szCab.
    if (!pending.create() || !pending.closeHandle())
        throw fciFailure(FCIERR_CAB_FILE);

    CCAB parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.cb = kMaxCabinetSize;
    parameters.cbFolderThresh = kFolderThreshold;
    parameters.iCab = kCabinetNumber;
    parameters.iDisk = 0;
    parameters.fFailOnIncompressible = 0;
    parameters.setID = kSetId;
    copyTo(parameters.szDisk, sizeof parameters.szDisk, kDiskName);
    // The library gets the temporary name, not the final one. It joins path and name as they are,
    // so the folder keeps its closing "/". A name too long for its field ends the build.
    if (!copyTo(parameters.szCab, sizeof parameters.szCab, platform::encodeFileName(pending.tempName()))
        || !copyTo(parameters.szCabPath, sizeof parameters.szCabPath, platform::encodeFileName(folder)))
        throw fciFailure(FCIERR_CAB_FILE);

    ERF error{};
    // Drops an exception left from an earlier pass, which would otherwise be thrown as if this
    // build had caused it.
    m_pending = nullptr;
    FciContext context(fciCreate(&error, &FciCallbacks::filePlaced, &FciCallbacks::alloc, &FciCallbacks::free,
                                 &FciCallbacks::open, &FciCallbacks::read, &FciCallbacks::write,
                                 &FciCallbacks::close, &FciCallbacks::seek, &FciCallbacks::remove,
                                 &FciCallbacks::tempFile, &parameters, this),
                       fciDestroy);
    if (!context.get())
        throw fciFailure(error.erfOper);

    // All sources are measured before the first is added, so progress has its full total from the
    // start and a missing source ends the build before any compression.
    m_sourceTotal = 0;
    m_bytesDone = 0;
    try {
        for (int i = 0; i < m_contents->Count(); ++i)
            m_sourceTotal += sourceSize(fullPath(m_contents->Items(i)->Name));
    } catch (const platform::PlatformError &e) {
        // This exception does not come through fciFailure, so the failure is recorded here before
        // it travels on unchanged.
        setFailure(Failure::LibraryError, FCIERR_OPEN_SRC);
        m_lastDetail = e.message();
        throw;
    }

    for (int i = 0; i < m_contents->Count(); ++i) {
        const TCABFileEntry &entry = *m_contents->Items(i);
        QByteArray source = platform::encodeFileName(fullPath(entry.Name));
        StoredName::Encoded stored = StoredName::encode(storedNameFor(entry));
        // openInfo reads this flag while FCIAddFile runs, so it must be set before the call and
        // holds for this entry alone.
        m_storedNameIsUtf8 = stored.utf8;
        const BOOL added = fciAddFile(context.get(), source.data(), stored.bytes.data(), FALSE,
                                      &FciCallbacks::nextCabinet, &FciCallbacks::status, &FciCallbacks::openInfo,
                                      compressionCode(m_compressionType, m_lzxMemory));
        m_storedNameIsUtf8 = false;
        // Comes before the test of `added`: a handler's exception also makes the add fail, and the
        // library's general error would hide it.
        rethrowPendingAsFailure();
        if (!added)
            throw fciFailure(error.erfOper);
    }
    // Writes out what is still held back and completes the cabinet. Progress is reported from here
    // too, so a parked exception is looked for again.
    const BOOL flushed = fciFlushCabinet(context.get(), FALSE, &FciCallbacks::nextCabinet, &FciCallbacks::status);
    rethrowPendingAsFailure();
    if (!flushed)
        throw fciFailure(error.erfOper);
    // Only now does the new cabinet take its final name; every earlier exit leaves the replacement
    // uncommitted.
    if (!pending.commit())
        throw fciFailure(FCIERR_CAB_FILE);
    return true;
}

// Returns the exception instead of throwing it, so that the `throw` stands at the caller and the
// end of the path is visible there.
ECABFileError TCABFile::fciFailure(int operationError)
{
    setFailure(Failure::LibraryError, operationError);
    return ECABFileError(ECABFileError::messageFor(operationError));
}

void TCABFile::rethrowPendingAsFailure()
{
    if (!m_pending)
        return;
    // Replaces whatever failure the pass had recorded, since the exception is the actual cause.
    setFailure(Failure::Aborted);
    try {
        // Thrown and caught here only to read its text. m_pending still holds it, and
        // rethrowPending passes it to the caller.
        std::rethrow_exception(m_pending);
    } catch (const std::exception &e) {
        m_lastDetail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    rethrowPending();
}
