// The header records of the published cabinet format: CFHEADER with its
// optional reserve and neighbour names, the CFFOLDER records after it and
// the CFFILE records at coffFiles.  Every field comes from a file that may
// be damaged or hostile, so each read is checked against what was read.
#include "cabinet/cabdirectory.h"

#include "cabinet/storedname.h"
#include "platform/files/filenames.h"

#include <QByteArray>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint16_t kPreviousCabinet = 0x0001;
constexpr uint16_t kNextCabinet = 0x0002;
constexpr uint16_t kReservePresent = 0x0004;
constexpr size_t kHeaderBytes = 36;
constexpr size_t kFolderBytes = 8;
constexpr size_t kFileBytes = 16;
// A stored name, like the neighbours' names, is at most 255 bytes and its NUL.
constexpr size_t kLongestName = 256;

// Bytes of the file from `offset`, as many of `count` as there are: a
// header may claim far more records than its file holds.
QByteArray readAt(int fd, uint64_t offset, size_t count)
{
    // The count is cut to what lies past the offset before the buffer is allocated, so a claim of
    // 65535 records in a 100-byte file costs at most 100 bytes. An offset at or past the end gives
    // an empty array.
    struct stat status;
    if (::fstat(fd, &status) != 0 || uint64_t(status.st_size) <= offset)
        return {};
    count = size_t(std::min<uint64_t>(count, uint64_t(status.st_size) - offset));
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until the count is met. End of file
    // or an error other than an interruption ends it, and the shorter length is the caller's one
    // sign of that.
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

// A cursor over little-endian fields. The integer reads and skip check nothing, so a caller has to
// ask has() first; string() does its own check. The byte array is held by reference and must
// outlive the reader.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool has(size_t count) const { return m_at + count <= size_t(m_bytes.size()); }
    size_t at() const { return m_at; }
    void skip(size_t count) { m_at += count; }
    uint8_t u8() { return uint8_t(m_bytes[qsizetype(m_at++)]); }
    uint16_t u16()
    {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation, and both reads move the cursor. Bytes 34 12 give 0x1234.
        const uint16_t low = u8();
        return uint16_t(low | u8() << 8);
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    // A NUL-terminated string of at most kLongestName bytes with its NUL.
    std::optional<QByteArray> string()
    {
        // The search ends after 256 bytes or at the end of the buffer, whichever is nearer. The
        // inner min makes room zero, instead of wrapping round, when the cursor stands past the
        // end.
        const size_t room = std::min(kLongestName, size_t(m_bytes.size()) - std::min(m_at, size_t(m_bytes.size())));
        const char *start = m_bytes.constData() + m_at;
        const void *end = std::memchr(start, 0, room);
        if (!end)
            return std::nullopt;
        const size_t length = size_t(static_cast<const char *>(end) - start);
        m_at += length + 1;
        return QByteArray(start, qsizetype(length));
    }

private:
    const QByteArray &m_bytes;
    size_t m_at = 0;
};

std::optional<CabinetDirectory> fail(QString *problem, const QString &reason)
{
    if (problem)
        *problem = reason;
    return std::nullopt;
}

} // namespace

int CabinetDirectory::folderOf(const File &file) const
{
    if (folders.isEmpty())
        return -1;
    // The continued markers are tested before the value is used as an index. With three folders, a
    // file continued to the next cabinet gives 2, and a stored index of 3 gives -1.
    switch (file.folder) {
    case kContinuedFromPrevious:
    case kContinuedBothWays:
        return 0;
    case kContinuedToNext:
        return int(folders.size()) - 1;
    default:
        return file.folder < folders.size() ? int(file.folder) : -1;
    }
}

QString CabinetDirectory::methodName(uint16_t compression)
{
    switch (compression & 0x000F) {
    case 0:
        return QStringLiteral("none");
    case 1:
        return QStringLiteral("mszip");
    case 2:
        return QStringLiteral("quantum");
    case 3:
        // Bits 8 to 12 hold the window as a power of two: 0x1503 gives 0x15, so lzx:21. A window
        // outside 15 to 21, as in 0x0E03, ends in the unknown form.
        if (const unsigned window = (compression >> 8) & 0x1F; window >= 15 && window <= 21)
            return QStringLiteral("lzx:%1").arg(window);
        break;
    default:
        break;
    }
    return QStringLiteral("unknown (0x%1)").arg(compression, 4, 16, QLatin1Char('0'));
}

QStringList CabinetDirectory::attributeNames(uint16_t attributes)
{
    static const struct
    {
        uint16_t bit;
        const char *name;
    } known[] = {{0x01, "readonly"}, {0x02, "hidden"}, {0x04, "system"},
                 {0x20, "archive"},  {0x40, "execute"}, {StoredName::kUtf8Attribute, "utf8-name"}};
    QStringList names;
    // Shifting 0x8000 left and casting back to 16 bits gives zero, which ends the loop. Attributes
    // 0x0031 give readonly, 0x10, archive.
    for (uint16_t bit = 1; bit != 0; bit = uint16_t(bit << 1)) {
        if (!(attributes & bit))
            continue;
        const auto *found = std::find_if(std::begin(known), std::end(known), [bit](const auto &k) { return k.bit == bit; });
        names << (found != std::end(known) ? QLatin1String(found->name)
                                            : QStringLiteral("0x%1").arg(bit, 2, 16, QLatin1Char('0')));
    }
    return names;
}

std::optional<CabinetDirectory> readCabinetDirectory(const QString &path, QString *problem)
{
    const int fd = ::open(platform::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(problem, QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // The header, its reserve and the neighbours' names come first, the
    // folder records after them: their sizes are in the header's first bytes.
    const QByteArray start = readAt(fd, 0, kHeaderBytes + 4);
    size_t needed = kHeaderBytes;
    if (start.size() >= qsizetype(kHeaderBytes)) {
        Reader sizes(start);
        // The folder count is at offset 26 and the flags at 30, with the file count between them.
        sizes.skip(26);
        const uint16_t folders = sizes.u16();
        sizes.skip(2);
        const uint16_t flags = sizes.u16();
        size_t folderBytes = kFolderBytes;
        // Room for four neighbour names at their longest, whatever the flags say. Two folders and
        // no reserve make 36 + 1024 + 16 = 1076 bytes; the parse below goes by the fields, so
        // reading too much does no harm.
        needed += 4 * kLongestName;
        if ((flags & kReservePresent) && sizes.has(8)) {
            sizes.skip(4);
            needed += 4 + sizes.u16();
            folderBytes += sizes.u8();
        }
        needed += folders * folderBytes;
    }
    const QByteArray head = readAt(fd, 0, needed);
    Reader header(head);
    if (!header.has(kHeaderBytes) || !head.startsWith("MSCF"))
        return fail(problem, QStringLiteral("it is not a cabinet"));
    CabinetDirectory directory;
    header.skip(8);
    directory.cabinetSize = header.u32();
    header.skip(4);
    const uint32_t filesOffset = header.u32();
    header.skip(6);
    const uint16_t folderCount = header.u16();
    const uint16_t fileCount = header.u16();
    const uint16_t flags = header.u16();
    directory.setId = header.u16();
    directory.index = header.u16();
    directory.hasPrevious = flags & kPreviousCabinet;
    directory.hasNext = flags & kNextCabinet;
    uint8_t folderReserve = 0;
    if (flags & kReservePresent) {
        if (!header.has(4))
            return fail(problem, QStringLiteral("its header is cut short"));
        const uint16_t headerReserve = header.u16();
        folderReserve = header.u8();
        header.skip(1);
        if (!header.has(headerReserve))
            return fail(problem, QStringLiteral("its header is cut short"));
        header.skip(headerReserve);
    }
    // The previous cabinet's two strings come before the next one's. Their text is dropped, but
    // they must be walked, since their lengths vary and the folder records begin right after them.
    for (int neighbour = 0; neighbour < 2; ++neighbour) {
        if (!(flags & (neighbour == 0 ? kPreviousCabinet : kNextCabinet)))
            continue;
        if (!header.string() || !header.string())
            return fail(problem, QStringLiteral("its header is cut short"));
    }
    for (uint16_t i = 0; i < folderCount; ++i) {
        if (!header.has(kFolderBytes + folderReserve))
            return fail(problem, QStringLiteral("its folder records are cut short"));
        header.skip(4);
        CabinetDirectory::Folder folder;
        folder.dataBlocks = header.u16();
        folder.compression = header.u16();
        header.skip(folderReserve);
        directory.folders.append(folder);
    }

    // Names vary in length, so the longest is allowed for each record: three files ask for 3 * 272
    // = 816 bytes, which readAt cuts at the file's end.
    const QByteArray table = readAt(fd, filesOffset, size_t(fileCount) * (kFileBytes + kLongestName));
    Reader files(table);
    for (uint16_t i = 0; i < fileCount; ++i) {
        if (!files.has(kFileBytes))
            return fail(problem, QStringLiteral("its file records are cut short"));
        CabinetDirectory::File file;
        file.size = files.u32();
        files.skip(4);
        file.folder = files.u16();
        files.skip(4);
        file.attributes = files.u16();
        const std::optional<QByteArray> name = files.string();
        if (!name)
            return fail(problem, QStringLiteral("its file records are cut short"));
        // The attributes are read before this because one of their bits marks a UTF-8 name.
        file.name = StoredName::decode(name->constData(), file.attributes);
        directory.files.append(file);
    }
    return directory;
}
