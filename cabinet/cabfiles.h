#pragma once
// TCABFile: the non-visual component that lists, extracts and builds
// Microsoft cabinet archives by driving the cabinet module (cabinet.so)
// through its FDI and FCI interface.  The module is loaded at the start of
// every operation and released at its end; the component itself holds no
// file data, only the entry list, its settings and the progress counters.
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class TCABFile;
class TCABFileContents;
class FdiCallbacks;
class FciCallbacks;
class ExtractNames;

// Raised by Compress when the cabinet library reports a failure; carries only
// its message.
class ECABFileError : public std::runtime_error
{
public:
    explicit ECABFileError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }

    // The message for an FCI operation error number.
    static QString messageFor(int operationError);
};

// One file: to pack (Name, RelPath) or found in a cabinet (Name, Size,
// DateTime).  Owned by its collection.
class TCABFileEntry
{
public:
    explicit TCABFileEntry(TCABFileContents *collection)
        : m_collection(collection)
    {
    }

    TCABFileContents *Collection() const { return m_collection; }

    // For building: path of the source file, absolute or relative to the
    // current directory.  After ReadContents: the name stored in the cabinet,
    // decoded to text, separators as stored.
    QString Name;
    // Uncompressed size of a listed file.
    int32_t Size = 0;
    // Stored date and time of a listed file, local time; invalid when the
    // stored words are not a date and time.
    QDateTime DateTime;
    // For building: the folder inside the cabinet; empty for the root.
    QString RelPath;

private:
    TCABFileContents *m_collection;
};

// The component's entry list.  Owns its entries: Clear and destruction free
// them.
class TCABFileContents
{
public:
    explicit TCABFileContents(TCABFile *owner)
        : m_owner(owner)
    {
    }
    TCABFileContents(const TCABFileContents &) = delete;
    TCABFileContents &operator=(const TCABFileContents &) = delete;

    TCABFile *Owner() const { return m_owner; }

    // Appends an entry with empty fields and returns it.
    TCABFileEntry *Add();
    TCABFileEntry *Items(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }

    // One entry per file (folders skipped, hidden files included) matching
    // the wildcard mask; Name is the mask's folder part followed by the found
    // name, RelPath the given one.  Sub-folders are not searched.
    void AddFiles(const QString &Mask);
    void AddFiles(const QString &Mask, const QString &RelPath);

private:
    TCABFile *m_owner;
    std::vector<std::unique_ptr<TCABFileEntry>> m_items;
};

using TCompressProgress = std::function<void(TCABFile *Sender, int32_t pos, int32_t tot)>;
using TDeCompressProgress = std::function<void(TCABFile *Sender, QString FileName, int32_t pos, int32_t tot)>;
using TOverWriteFile = std::function<void(TCABFile *Sender, QString FileName, bool &Allow)>;

class TCABFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TCABFileContents *CABFileContents READ CABFileContents CONSTANT)
    Q_PROPERTY(QString CABFile READ CABFile WRITE setCABFile)
    Q_PROPERTY(TCompressionType CompressionType READ CompressionType WRITE setCompressionType)
    Q_PROPERTY(TLZXMemory LZXMemory READ LZXMemory WRITE setLZXMemory)
    Q_PROPERTY(QString TargetPath READ TargetPath WRITE setTargetPath)
    Q_PROPERTY(QString Version READ Version WRITE setVersion)

public:
    enum TCompressionType { typNone, typMSZIP, typLZX };
    Q_ENUM(TCompressionType)
    enum TLZXMemory { lzxLowest, lzxLower, lzxLow, lzxMedium, lzxHigh, lzxHigher, lzxHighest };
    Q_ENUM(TLZXMemory)

    explicit TCABFile(QObject *owner = nullptr);
    ~TCABFile() override;

    TCABFileContents *CABFileContents() const { return m_contents.get(); }

    QString CABFile() const { return m_cabFile; }
    void setCABFile(const QString &value) { m_cabFile = value; }
    QString TargetPath() const { return m_targetPath; }
    void setTargetPath(const QString &value) { m_targetPath = value; }
    TCompressionType CompressionType() const { return m_compressionType; }
    void setCompressionType(TCompressionType value) { m_compressionType = value; }
    TLZXMemory LZXMemory() const { return m_lzxMemory; }
    void setLZXMemory(TLZXMemory value) { m_lzxMemory = value; }
    // Always "1.5.2.0"; the form description writes it, which changes nothing.
    QString Version() const;
    void setVersion(const QString &) {}

    const TCompressProgress &OnCompressProgress() const { return m_onCompressProgress; }
    void setOnCompressProgress(TCompressProgress handler) { m_onCompressProgress = std::move(handler); }
    const TDeCompressProgress &OnDecompressProgress() const { return m_onDecompressProgress; }
    void setOnDecompressProgress(TDeCompressProgress handler) { m_onDecompressProgress = std::move(handler); }
    const TOverWriteFile &OnOverWriteFile() const { return m_onOverWriteFile; }
    void setOnOverWriteFile(TOverWriteFile handler) { m_onOverWriteFile = std::move(handler); }

    // The name messages give the cabinet: the package the user chose, where
    // CABFile is a working copy of it under another name.  Empty (the
    // default) stands for CABFile's own file name.
    QString DisplayName() const;
    void setDisplayName(const QString &name) { m_displayName = name; }

    // The cabinet module to load; empty (the default) means the program
    // folder's cabinet.so.  Tests point this at a copy or a stand-in.
    QString libraryPath() const { return m_libraryPath; }
    void setLibraryPath(const QString &path) { m_libraryPath = path; }

    // Empties the list and fills it with the cabinet's files, in the
    // cabinet's order.  Writes nothing; on any failure the list stays empty
    // or partial.
    void ReadContents();
    // Writes every file of the cabinet under TargetPath (or the current
    // directory).  True when the library reports the whole copy done.  Names
    // are taken without regard to letter case, as on Windows: an entry whose
    // name an earlier file has in another case replaces it through the
    // overwrite rules.  Names that would land outside the target are skipped;
    // control characters in a name, which Windows cannot store, are written
    // as "_"; both are reported once, in one warning.
    bool Decompress();
    // The stored names of the entries the last Decompress did not write, in
    // the cabinet's order: names refused, files the library gave up on or
    // could not create, files continued from or into another cabinet of a
    // set, and, when the library stopped early, the entries of the list that
    // ReadContents made of this cabinet which it never reached.  Files kept by
    // OnOverWriteFile are not among them.
    QStringList NotExtracted() const { return m_notExtracted; }
    // The files the last Decompress wrote whole, by the paths it wrote them
    // under, in the order written.
    QStringList ExtractedFiles() const { return m_writtenPaths; }
    // Builds CABFile from the entry list.  False only when the cabinet module
    // cannot be loaded or lacks its entry points; ECABFileError when the
    // library fails; platform::PlatformError when a source cannot be opened.
    bool Compress();

    // Why the last ReadContents, Decompress or Compress fell short.  Those
    // calls return nothing, a bool, and a bool or an exception, so the reason
    // is kept here for the callers that must tell the user more.  A
    // Decompress that skipped files continued from another cabinet of a set
    // reports LibraryError with FDIERROR_WRONG_CABINET, though the library
    // itself succeeded.
    enum class Failure {
        None,           // the last operation did all it was asked
        CannotOpen,     // the cabinet file cannot be opened for reading
        LibraryMissing, // the cabinet module cannot be loaded or lacks its entry points
        NotCabinet,     // the file is not a cabinet
        LibraryError,   // the library reported an error: LastLibraryError() says which
        Aborted,        // an event handler or a refused target stopped the library
    };
    Failure LastFailure() const { return m_lastFailure; }
    // The FDIERROR or FCIERROR code of the failed library call; 0 otherwise.
    int LastLibraryError() const { return m_lastLibraryError; }
    // The reason in words, naming the cabinet; empty when nothing failed.
    QString ErrorString() const;

    // Creates a folder and its missing parents; true when it exists after.
    static bool CreateFolderPath(const QString &Folder);

    // The most one Decompress of this component writes.  A package that would
    // go beyond them is stopped before the first file too many: Decompress
    // returns false, LastFailure() is Aborted and ErrorString() says which
    // limit it met.  The defaults lie far above any real package; a program
    // with a tighter budget (the thumbnailer) and tests lower them.
    struct ExtractionLimits {
        int64_t bytes = int64_t{1} << 30;
        int files = 10000;
    };
    ExtractionLimits extractionLimits() const { return m_extractionLimits; }
    void setExtractionLimits(const ExtractionLimits &limits) { m_extractionLimits = limits; }

    // The FCI compression code for a compression type and LZX window.
    static uint16_t compressionCode(TCompressionType type, TLZXMemory memory);

private:
    friend class FdiCallbacks;
    friend class FciCallbacks;

    enum class PassMode : uint8_t { List, Extract };

    QString effectiveLibraryPath() const;
    void setFailure(Failure failure, int libraryError = 0);
    // Building: records the FCI error and makes the exception Compress raises.
    ECABFileError fciFailure(int operationError);
    void rethrowPendingAsFailure();
    int ProcessCabinet();
    void rethrowPending();

    std::unique_ptr<TCABFileContents> m_contents;
    QString m_cabFile;
    QString m_targetPath;
    // Build counters; 64 bits inside, reported to the event clamped to 32.
    int64_t m_sourceTotal = 0;
    int64_t m_bytesDone = 0;
    // The file being extracted.
    int32_t m_currentFileSize = 0;
    int64_t m_currentFileWritten = 0;
    QString m_currentFileName;
    PassMode m_passMode = PassMode::List;
    TCompressionType m_compressionType = typMSZIP;
    TLZXMemory m_lzxMemory = lzxLowest;
    TCompressProgress m_onCompressProgress;
    TDeCompressProgress m_onDecompressProgress;
    TOverWriteFile m_onOverWriteFile;
    QString m_libraryPath;
    ExtractionLimits m_extractionLimits;
    // Why the extraction limits stopped the library, for ErrorString().
    QString m_limitStop;
    Failure m_lastFailure = Failure::None;
    int m_lastLibraryError = 0;
    // Which side of the library the last error code came from.
    bool m_lastErrorFromFci = false;
    // The message of the exception that stopped the library, if any.
    QString m_lastDetail;

    // Per operation.  An exception thrown by an event handler inside a
    // library call is parked here, the library is told to stop, and it is
    // thrown again once the library has returned.
    std::exception_ptr m_pending;
    // Extraction: entries refused for their names (name, reason), entries
    // written under a name of their own (stored name, written path), the
    // target files still open (handle to path and stored name), files the
    // library gave up on, the copy-file notifications seen, whether a file
    // continued from another cabinet was met, and the names on disk.
    struct OpenTarget
    {
        QString path;
        QString stored;
    };
    std::vector<std::pair<QString, QString>> m_refused;
    std::vector<std::pair<QString, QString>> m_renamed;
    std::map<intptr_t, OpenTarget> m_openTargets;
    std::vector<OpenTarget> m_incompleteTargets;
    int m_filesNotified = 0;
    bool m_metPartialFile = false;
    ExtractNames *m_extractNames = nullptr;
    QStringList m_notExtracted;
    QStringList m_writtenPaths;
    QSet<QString> m_writtenSet;
    // The cabinet whose entries CABFileContents holds, as ReadContents left it.
    QString m_listedCabinet;
    QString m_displayName;
    int m_extractedFiles = 0;
    int64_t m_extractedBytes = 0;
    // Building: the entry being added is stored under a UTF-8 name.
    bool m_storedNameIsUtf8 = false;
};

using TCompressionType = TCABFile::TCompressionType;
using TLZXMemory = TCABFile::TLZXMemory;

// The component whose extraction is under way: the library's write callback
// has no context of its own.  Set when a file's extraction begins; cleared
// only when that component is destroyed.  One per thread: the library calls
// back on the thread that called it, so components on different threads (the
// command-line tool's parallel conversions) each find their own.
extern thread_local TCABFile *ActiveCABFile;
