// The reading pass: listing and extracting through the library's FDI side.
#include "cabinet/cabfiles.h"

#include "cabinet/cabinetmessages.h"
#include "cabinet/dosdatetime.h"
#include "cabinet/storedname.h"
#include "platform/cabinet/cabinetlibrary.h"
#include "platform/cabinet/fdifci.h"
#include "platform/files/filenames.h"
#include "platform/files/legacyfile.h"
#include "platform/files/winfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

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

// The names in the target folders, looked up without regard to letter case as
// Windows does, so that "Flavor.htm" and "FLAVOR.HTM" in one cabinet are one
// file, as they were where the package was made.  Each folder is read once,
// when an entry first lands in it, and kept up to date as files are written:
// a look-up per file would make a large cabinet quadratic.
class ExtractNames
{
public:
    struct Target
    {
        QString path;     // where to write the entry
        QString existing; // a file already there under the name in any case; empty when none
    };

    // `base` is TargetPath with a trailing "/", or empty for the current
    // directory; `relative` has "/" between its steps.  Each folder step takes
    // the name of an existing folder that differs from it only in case.
    Target resolve(const QString &base, const QString &relative)
    {
        Target target;
        QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(base.isEmpty() ? QStringLiteral(".") : base));
        const QStringList steps = relative.split(QLatin1Char('/'));
        QString path = base;
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            Names &names = namesIn(folder);
            const QString key = steps[i].toCaseFolded();
            auto found = names.find(key);
            if (found == names.end())
                found = names.insert(key, {steps[i], true}); // about to be created
            const QString step = found->folder ? found->name : steps[i];
            folder += QLatin1Char('/') + step;
            path += step + QLatin1Char('/');
        }
        const Names &names = namesIn(folder);
        const auto found = names.constFind(steps.last().toCaseFolded());
        if (found != names.constEnd() && !found->folder)
            target.existing = path + found->name;
        target.path = path + steps.last();
        m_lastFolder = folder;
        return target;
    }

    // The entry last resolved now lies on disk under `path`'s name.
    void written(const QString &path)
    {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        namesIn(m_lastFolder).insert(name.toCaseFolded(), {name, false});
    }

private:
    struct Entry
    {
        QString name;
        bool folder;
    };
    using Names = QHash<QString, Entry>;

    Names &namesIn(const QString &folder)
    {
        auto known = m_folders.find(folder);
        if (known != m_folders.end())
            return *known;
        Names names;
        std::vector<platform::FoundEntry> entries;
        platform::findEntries(folder, QStringLiteral("*.*"), entries);
        // Names that differ only in case may already lie here side by side;
        // the first in sorted order stands for them, as findIgnoreCase chooses.
        std::sort(entries.begin(), entries.end(),
                  [](const platform::FoundEntry &a, const platform::FoundEntry &b) { return a.name < b.name; });
        for (const platform::FoundEntry &entry : entries)
            names.insert(entry.name.toCaseFolded(), {entry.name, (entry.attributes & platform::faDirectory) != 0});
        return *m_folders.insert(folder, names);
    }

    QHash<QString, Names> m_folders;
    QString m_lastFolder;
};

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
            case fdintPARTIAL_FILE:
                // Begun in another cabinet of a set: it cannot be read from this one.
                if (component->m_passMode == TCABFile::PassMode::Extract) {
                    component->m_notExtracted << StoredName::decode(info->psz1, 0);
                    component->m_metPartialFile = true;
                }
                return 0;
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
    // real name would pass for a good one.  When the library stopped early,
    // the listed entries it never reached were not extracted either.
    static void finishExtraction(TCABFile &self, bool stoppedEarly)
    {
        for (const auto &[handle, target] : self.m_openTargets) {
            LegacyFile::close(handle);
            self.m_incompleteTargets.push_back(target);
        }
        self.m_openTargets.clear();
        for (const TCABFile::OpenTarget &target : self.m_incompleteTargets) {
            ::unlink(platform::encodeFileName(target.path).constData());
            self.m_notExtracted << target.stored;
        }
        self.m_incompleteTargets.clear();
        if (stoppedEarly && self.m_listedCabinet == self.m_cabFile) {
            for (int i = self.m_filesNotified; i < self.m_contents->Count(); ++i)
                self.m_notExtracted << self.m_contents->Items(i)->Name;
        }
        reportNames(self);
    }

    // One warning for every name that could not be used as stored.
    static void reportNames(TCABFile &self)
    {
        if (self.m_refused.empty() && self.m_renamed.empty())
            return;
        QStringList lines;
        for (const auto &[name, reason] : self.m_refused)
            lines << TCABFile::tr("%1: not extracted, as %2").arg(StoredName::forDisplay(name), reason);
        for (const auto &[name, written] : self.m_renamed)
            lines << TCABFile::tr("%1: written as %2, as Windows cannot store control characters in a "
                                  "name")
                         .arg(StoredName::forDisplay(name), StoredName::forDisplay(written));
        self.m_refused.clear();
        self.m_renamed.clear();
        const QString text = TCABFile::tr("Some files of \"%1\" could not be written under their stored "
                                          "names:\n%2")
                                 .arg(self.DisplayName(), boundedList(lines).join(QLatin1Char('\n')));
        try {
            cabinetMessages().showWarning(TCABFile::tr("Warning"), text);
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

        ++self.m_filesNotified;

        const TCABFile::ExtractionLimits &limits = self.m_extractionLimits;
        self.m_extractedBytes += info.cb;
        if (++self.m_extractedFiles > limits.files || self.m_extractedBytes > limits.bytes) {
            const QString beyond = self.m_extractedFiles > limits.files
                                       ? TCABFile::tr("more than %1 files").arg(limits.files)
                                       : TCABFile::tr("more than %1").arg(QLocale::c().formattedDataSize(limits.bytes));
            // The library is told to stop; the component reports it once the
            // library has returned.
            self.m_limitStop = TCABFile::tr("\"%1\" was not unpacked completely: it would unpack to %2, more than "
                                              "any real package holds.")
                                   .arg(self.DisplayName(), beyond);
            // The file it stopped at is one of those not read; the listed
            // entries after it are added when the library has returned.
            self.m_notExtracted << stored;
            return -1;
        }

        QString relative;
        const StoredName::Refusal refusal = StoredName::relativePath(stored, relative);
        if (refusal != StoredName::Refusal::None) {
            self.m_refused.emplace_back(stored, StoredName::describe(refusal));
            self.m_notExtracted << stored;
            return 0;
        }
        const QString usable = StoredName::withoutControlCharacters(relative);
        if (usable != relative)
            self.m_renamed.emplace_back(stored, usable);

        QString base = self.m_targetPath;
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        const ExtractNames::Target target = self.m_extractNames->resolve(base, usable);
        // The name is inside the target as text; on disk a folder on its way
        // may be a link to anywhere (planted by a package's earlier files or
        // by someone else), and creating through it would write outside.
        if (passesThroughLink(base, target.path)) {
            self.m_refused.emplace_back(stored, TCABFile::tr("a folder on its way there is a link"));
            self.m_notExtracted << stored;
            return 0;
        }
        // A failure shows up as the target's creation failing just below.
        TCABFile::CreateFolderPath(QFileInfo(QDir::current(), target.path).absolutePath());

        bool allow = true;
        if (!target.existing.isEmpty()) {
            if (self.m_onOverWriteFile)
                self.m_onOverWriteFile(&self, target.existing, allow);
            if (allow)
                platform::deleteFile(target.existing);
        }
        intptr_t handle = 0;
        if (allow) {
            handle = LegacyFile::create(platform::encodeFileName(target.path).constData());
            if (handle != LegacyFile::kInvalidHandle) {
                self.m_openTargets.emplace(handle, TCABFile::OpenTarget{target.path, stored});
                self.m_extractNames->written(target.path);
            } else {
                self.m_notExtracted << stored;
            }
        }
        self.m_currentFileName = stored;
        self.m_currentFileWritten = 0;
        self.m_currentFileSize = info.cb;
        ActiveCABFile = &self;
        return handle;
    }

    // True when a folder between `base` and the file at `path` (below it) is
    // a symbolic link; `base` itself may be one, as the user chose it.
    static bool passesThroughLink(const QString &base, const QString &path)
    {
        const QStringList steps = path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString folder = base;
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            folder += steps[i];
            if (platform::isSymbolicLink(folder))
                return true;
            folder += QLatin1Char('/');
        }
        return false;
    }

    static INT_PTR closeFile(TCABFile &self, const FDINOTIFICATION &info)
    {
        if (const auto open = self.m_openTargets.find(info.hf); open != self.m_openTargets.end()) {
            // A later entry of the same name replaced the file: it counts once.
            if (!self.m_writtenSet.contains(open->second.path)) {
                self.m_writtenSet.insert(open->second.path);
                self.m_writtenPaths << open->second.path;
            }
            self.m_openTargets.erase(open);
        }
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

void TCABFile::ReadContents()
{
    m_contents->Clear();
    m_passMode = PassMode::List;
    ProcessCabinet();
    m_listedCabinet = m_cabFile;
}

bool TCABFile::Decompress()
{
    m_passMode = PassMode::Extract;
    m_notExtracted.clear();
    m_writtenPaths.clear();
    m_writtenSet.clear();
    return ProcessCabinet() == 0;
}

int TCABFile::ProcessCabinet()
{
    const QByteArray cabinet = platform::encodeFileName(m_cabFile);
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
        QByteArray name = platform::encodeFileName(file.fileName());
        QString folder = file.absolutePath();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        QByteArray path = platform::encodeFileName(folder);

        m_pending = nullptr;
        m_refused.clear();
        m_renamed.clear();
        m_extractedFiles = 0;
        m_extractedBytes = 0;
        m_openTargets.clear();
        m_incompleteTargets.clear();
        m_filesNotified = 0;
        m_metPartialFile = false;
        m_limitStop.clear();
        ExtractNames names;
        m_extractNames = &names;
        const BOOL copied = fdiCopy(context.get(), name.data(), path.data(), 0, &FdiCallbacks::notify, nullptr, this);
        m_extractNames = nullptr;
        if (copied)
            result = 0;
        else if (m_pending || error.erfOper == FDIERROR_USER_ABORT)
            setFailure(Failure::Aborted, error.erfOper);
        else
            setFailure(Failure::LibraryError, error.erfOper);
        if (copied && m_metPartialFile)
            setFailure(Failure::LibraryError, FDIERROR_WRONG_CABINET);
        if (!copied && !m_limitStop.isEmpty()) {
            setFailure(Failure::Aborted, error.erfOper);
            m_lastDetail = m_limitStop;
        }
        if (m_passMode == PassMode::Extract)
            FdiCallbacks::finishExtraction(*this, !copied);
    }
    if (!context.release() && result == 0) {
        setFailure(Failure::LibraryError, error.erfOper);
        result = -1;
    }
    rethrowPendingAsFailure();
    return result;
}

