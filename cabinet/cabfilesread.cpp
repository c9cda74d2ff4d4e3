// The reading pass: listing and extracting through the library's FDI side.
#include "cabinet/cabfiles.h"

#include "cabinet/cabinetmessages.h"
#include "cabinet/dosdatetime.h"
#include "cabinet/storedname.h"
#include "platform/cabinetlibrary.h"
#include "platform/fdifci.h"
#include "platform/legacyfile.h"
#include "platform/winfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdlib>

using platform::LegacyFile;

namespace {

constexpr UINT kTransferFailed = static_cast<UINT>(-1);

// Owns a decompression context; FDIDestroy's answer is taken by release().
class FdiContext
{
public:
    FdiContext(HFDI context, PFNFDIDESTROY destroy)
        : m_context(context)
        , m_destroy(destroy)
    {
    }
    ~FdiContext()
    {
        if (m_context)
            m_destroy(m_context);
    }
    FdiContext(const FdiContext &) = delete;
    FdiContext &operator=(const FdiContext &) = delete;

    HFDI get() const { return m_context; }
    bool release()
    {
        const BOOL destroyed = m_destroy(m_context);
        m_context = nullptr;
        return destroyed != FALSE;
    }

private:
    HFDI m_context;
    PFNFDIDESTROY m_destroy;
};

} // namespace

// The library's callbacks: each finds the component, forwards, and turns a
// failure (an exception from an event handler included) into the library's
// failure value.  Nothing may unwind through the library.
class FdiCallbacks
{
public:
    static void *DIAMONDAPI alloc(ULONG size) { return std::malloc(size ? size : 1); }
    static void DIAMONDAPI free(void *block) { std::free(block); }

    static INT_PTR DIAMONDAPI open(char *name, int flags, int /*mode*/)
    {
        return LegacyFile::open(name, flags);
    }

    static UINT DIAMONDAPI read(INT_PTR handle, void *buffer, UINT count)
    {
        const int32_t done = LegacyFile::read(handle, buffer, count);
        return done < 0 ? kTransferFailed : static_cast<UINT>(done);
    }

    static UINT DIAMONDAPI write(INT_PTR handle, void *buffer, UINT count)
    {
        const int32_t done = LegacyFile::write(handle, buffer, count);
        const int error = LegacyFile::lastError();
        try {
            ReportSystemError(error);
            if (TCABFile *component = ActiveCABFile)
                fileWritten(*component, count);
        } catch (...) {
            if (ActiveCABFile)
                ActiveCABFile->m_pending = std::current_exception();
            return kTransferFailed;
        }
        return done < 0 ? kTransferFailed : static_cast<UINT>(done);
    }

    static int DIAMONDAPI close(INT_PTR handle)
    {
        // A target the library closes itself, without the close-file
        // notification, is a file it gave up on.
        if (TCABFile *component = ActiveCABFile) {
            const auto open = component->m_openTargets.find(handle);
            if (open != component->m_openTargets.end()) {
                component->m_incompleteTargets.push_back(open->second);
                component->m_openTargets.erase(open);
            }
        }
        const int result = LegacyFile::close(handle);
        reportQuietly(LegacyFile::lastError());
        return result;
    }

    static LONG DIAMONDAPI seek(INT_PTR handle, LONG offset, int origin)
    {
        const int32_t position = LegacyFile::seek(handle, offset, origin);
        reportQuietly(LegacyFile::lastError());
        return position;
    }

    static INT_PTR DIAMONDAPI notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION info)
    {
        auto *component = static_cast<TCABFile *>(info->pv);
        try {
            switch (type) {
            case fdintCOPY_FILE:
                return copyFile(*component, *info);
            case fdintCLOSE_FILE_INFO:
                return closeFile(*component, *info);
            default:
                // Files continued from another cabinet of a set are neither
                // listed nor extracted.
                return 0;
            }
        } catch (...) {
            component->m_pending = std::current_exception();
            return -1;
        }
    }

    // Files the library left unfinished are removed: a truncated file under its
    // real name would pass for a good one.
    static void finishExtraction(TCABFile &self)
    {
        for (const auto &[handle, path] : self.m_openTargets) {
            LegacyFile::close(handle);
            self.m_incompleteTargets.push_back(path);
        }
        self.m_openTargets.clear();
        for (const QString &path : self.m_incompleteTargets)
            QFile::remove(path);
        self.m_incompleteTargets.clear();

        if (self.m_refused.empty())
            return;
        QString text = QStringLiteral("Some files of \"%1\" were not extracted because they would have been written "
                                      "outside the target folder:")
                           .arg(QFileInfo(self.m_cabFile).fileName());
        for (const auto &[name, reason] : self.m_refused)
            text += QStringLiteral("\n\"%1\": %2").arg(name, reason);
        self.m_refused.clear();
        try {
            cabinetMessages().showWarning(QStringLiteral("Warning"), text);
        } catch (...) {
            if (!self.m_pending)
                self.m_pending = std::current_exception();
        }
    }

    static INT_PTR copyFile(TCABFile &self, const FDINOTIFICATION &info)
    {
        const QString stored = StoredName::decode(info.psz1, info.attribs);
        if (self.m_passMode == TCABFile::PassMode::List) {
            TCABFileEntry *entry = self.m_contents->Add();
            entry->Name = stored;
            entry->Size = info.cb;
            entry->DateTime = DosDateTime::toDateTime(info.date, info.time);
            return 0;
        }

        const TCABFile::ExtractionLimits &limits = TCABFile::extractionLimits();
        self.m_extractedBytes += info.cb;
        if (++self.m_extractedFiles > limits.files || self.m_extractedBytes > limits.bytes) {
            const QString beyond = self.m_extractedFiles > limits.files
                                       ? QStringLiteral("more than %1 files").arg(limits.files)
                                       : QStringLiteral("more than %1").arg(QLocale::c().formattedDataSize(limits.bytes));
            throw ECABFileError(QStringLiteral("\"%1\" was not unpacked completely: it would unpack to %2, more than "
                                               "any real package holds.")
                                    .arg(QFileInfo(self.m_cabFile).fileName(), beyond));
        }

        QString relative;
        const StoredName::Refusal refusal = StoredName::relativePath(stored, relative);
        if (refusal != StoredName::Refusal::None) {
            self.m_refused.emplace_back(stored, StoredName::describe(refusal));
            return 0;
        }

        QString base = self.m_targetPath;
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        const QString target = base + relative;
        // A failure shows up as the target's creation failing just below.
        TCABFile::CreateFolderPath(QFileInfo(QDir::current(), target).absolutePath());

        bool allow = true;
        if (platform::fileExists(target)) {
            if (self.m_onOverWriteFile)
                self.m_onOverWriteFile(&self, target, allow);
            if (allow)
                platform::deleteFile(target);
        }
        intptr_t handle = 0;
        if (allow) {
            handle = LegacyFile::create(QFile::encodeName(target).constData());
            if (handle != LegacyFile::kInvalidHandle)
                self.m_openTargets.emplace(handle, target);
        }
        self.m_currentFileName = stored;
        self.m_currentFileWritten = 0;
        self.m_currentFileSize = info.cb;
        ActiveCABFile = &self;
        return handle;
    }

    static INT_PTR closeFile(TCABFile &self, const FDINOTIFICATION &info)
    {
        self.m_openTargets.erase(info.hf);
        const QDateTime stamp = DosDateTime::toDateTime(info.date, info.time);
        // A stored time that is no time leaves the moment of extraction.
        if (stamp.isValid())
            LegacyFile::setLastWriteTime(info.hf, stamp);
        LegacyFile::close(info.hf);
        return 1;
    }

    static void fileWritten(TCABFile &self, uint32_t count)
    {
        self.m_currentFileWritten += count;
        if (self.m_onDecompressProgress)
            self.m_onDecompressProgress(&self, self.m_currentFileName, static_cast<int32_t>(std::min<int64_t>(self.m_currentFileWritten, INT32_MAX)),
                                   self.m_currentFileSize);
    }

private:
    // The message seam is the application's; whatever it throws stays here.
    static void reportQuietly(int error)
    {
        try {
            ReportSystemError(error);
        } catch (...) {
        }
    }
};

TCABFile::ExtractionLimits &TCABFile::extractionLimits()
{
    static ExtractionLimits limits;
    return limits;
}

void TCABFile::ReadContents()
{
    m_contents->Clear();
    m_passMode = PassMode::List;
    ProcessCabinet();
}

bool TCABFile::Decompress()
{
    m_passMode = PassMode::Extract;
    return ProcessCabinet() == 0;
}

int TCABFile::ProcessCabinet()
{
    const QByteArray cabinet = QFile::encodeName(m_cabFile);
    // A missing or unreadable cabinet ends the pass before the library is
    // even loaded.
    m_lastErrorFromFci = false;
    setFailure(Failure::None);
    intptr_t probe = LegacyFile::open(cabinet.constData(), LegacyFile::kReadOnly);
    if (probe == LegacyFile::kInvalidHandle) {
        setFailure(Failure::CannotOpen);
        return -1;
    }
    LegacyFile::close(probe);

    platform::CabinetLibrary library(effectiveLibraryPath());
    if (!library.isLoaded()) {
        setFailure(Failure::LibraryMissing);
        return -1;
    }
    const auto fdiCreate = library.function<PFNFDICREATE>("FDICreate");
    const auto fdiIsCabinet = library.function<PFNFDIISCABINET>("FDIIsCabinet");
    const auto fdiCopy = library.function<PFNFDICOPY>("FDICopy");
    const auto fdiDestroy = library.function<PFNFDIDESTROY>("FDIDestroy");
    if (!fdiCreate || !fdiIsCabinet || !fdiCopy || !fdiDestroy) {
        setFailure(Failure::LibraryMissing);
        return -1;
    }

    ERF error{};
    FdiContext context(fdiCreate(&FdiCallbacks::alloc, &FdiCallbacks::free, &FdiCallbacks::open,
                                 &FdiCallbacks::read, &FdiCallbacks::write, &FdiCallbacks::close,
                                 &FdiCallbacks::seek, cpu80386, &error),
                       fdiDestroy);
    if (!context.get()) {
        setFailure(Failure::LibraryMissing);
        return -1;
    }

    probe = LegacyFile::open(cabinet.constData(), LegacyFile::kReadOnly);
    if (probe == LegacyFile::kInvalidHandle) {
        setFailure(Failure::CannotOpen);
        return -1;
    }
    FDICABINETINFO info{};
    const bool isCabinet = fdiIsCabinet(context.get(), probe, &info) != FALSE;
    LegacyFile::close(probe);
    if (!isCabinet)
        setFailure(Failure::NotCabinet);

    int result = -1;
    if (isCabinet) {
        const QFileInfo file(QDir::current(), m_cabFile);
        QByteArray name = QFile::encodeName(file.fileName());
        QString folder = file.absolutePath();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        QByteArray path = QFile::encodeName(folder);

        m_pending = nullptr;
        m_refused.clear();
        m_extractedFiles = 0;
        m_extractedBytes = 0;
        m_openTargets.clear();
        m_incompleteTargets.clear();
        const BOOL copied = fdiCopy(context.get(), name.data(), path.data(), 0, &FdiCallbacks::notify, nullptr, this);
        if (copied)
            result = 0;
        else if (m_pending || error.erfOper == FDIERROR_USER_ABORT)
            setFailure(Failure::Aborted, error.erfOper);
        else
            setFailure(Failure::LibraryError, error.erfOper);
        FdiCallbacks::finishExtraction(*this);
    }
    if (!context.release() && result == 0) {
        setFailure(Failure::LibraryError, error.erfOper);
        result = -1;
    }
    rethrowPendingAsFailure();
    return result;
}

