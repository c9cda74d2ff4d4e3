/*
 * cabcraft.h - writes small cabinets with every field under the test's
 * control, for fixtures that readers must accept and for damaged ones they
 * must refuse.
 *
 * A cabinet is described by its folders and files; build() lays it out in
 * the published format (stored or MSZIP blocks, optional reserve areas,
 * neighbouring cabinet names) and reports where each record landed, so that
 * a test can damage exactly one field afterwards with put16()/put32().
 */
#ifndef QUILLBOX_TESTS_CABCRAFT_H
#define QUILLBOX_TESTS_CABCRAFT_H

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cabcraft {

constexpr uint16_t kStored = 0x0000;
constexpr uint16_t kMszip = 0x0001;

struct Folder {
    Folder(uint16_t compression_ = kMszip, uint32_t blockSize_ = 32768, bool history_ = true)
        : compression(compression_), blockSize(blockSize_), history(history_)
    {
    }
    uint16_t compression;
    uint32_t blockSize; // uncompressed bytes per CFDATA block
    bool history;       // MSZIP blocks may refer to the previous 32 KB
};

struct File {
    File(std::string name_, std::string data_, uint16_t folder_ = 0, uint16_t date_ = 0x30D5 /* 2004-06-21 */,
         uint16_t time_ = 0x4BC0 /* 09:30:00 */, uint16_t attribs_ = 0x20)
        : name(std::move(name_)), data(std::move(data_)), folder(folder_), date(date_), time(time_), attribs(attribs_)
    {
    }
    std::string name;
    std::string data;
    uint16_t folder;
    uint16_t date;
    uint16_t time;
    uint16_t attribs;
    std::optional<uint16_t> storedFolderIndex; // e.g. 0xFFFD for a continued file
};

struct Cabinet {
    std::vector<Folder> folders{Folder{}};
    std::vector<File> files;
    uint16_t setID = 12345;
    uint16_t cabinetIndex = 0;
    bool checksums = true;
    std::optional<std::pair<std::string, std::string>> previous; // cabinet, disk
    std::optional<std::pair<std::string, std::string>> next;
    bool reserve = false;
    uint16_t headerReserve = 0;
    uint8_t folderReserve = 0;
    uint8_t dataReserve = 0;
};

// Where build() put things, as offsets into the cabinet.
struct Layout {
    size_t headerEnd = 0;                 // first byte after CFHEADER and its extras
    std::vector<size_t> folderRecords;    // CFFOLDER records
    std::vector<size_t> fileRecords;      // CFFILE records
    std::vector<std::vector<size_t>> blocks; // CFDATA records, per folder
};

inline void put16(std::string &b, size_t at, uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

inline void put32(std::string &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint16_t get16(const std::string &b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// The published CFDATA checksum, written out independently of the library.
inline uint32_t checksum(const uint8_t *p, size_t n, uint32_t seed)
{
    uint32_t sum = seed;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        sum ^= p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<uint32_t>(p[i + 3]) << 24);
    uint32_t tail = 0;
    switch (n - i) {
    case 3:
        tail |= static_cast<uint32_t>(p[i++]) << 16;
        [[fallthrough]];
    case 2:
        tail |= static_cast<uint32_t>(p[i++]) << 8;
        [[fallthrough]];
    case 1:
        tail |= p[i];
        break;
    default:
        break;
    }
    return sum ^ tail;
}

// Recomputes the checksum of the CFDATA block at `at` after a test changed it.
inline void reseal(std::string &cab, size_t at, uint8_t dataReserve = 0)
{
    const auto *p = reinterpret_cast<const uint8_t *>(cab.data());
    const size_t size = get16(cab, at + 4);
    const uint32_t data = checksum(p + at + 8 + dataReserve, size, 0);
    put32(cab, at, checksum(p + at + 4, 4, data));
}

inline std::string mszipBlock(const std::string &input, size_t start, size_t size, bool history)
{
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    if (history && start > 0) {
        const size_t dict = start < 32768 ? start : 32768;
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(input.data() + start - dict),
                             static_cast<uInt>(dict));
    }
    std::string out(2 + deflateBound(&z, size), '\0');
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data() + start));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef *>(out.data() + 2);
    z.avail_out = static_cast<uInt>(out.size() - 2);
    const int rc = deflate(&z, Z_FINISH);
    out.resize(2 + z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// Bytes that do not compress, so that every MSZIP block of them is large
// enough for a test to damage; the same seed gives the same bytes.
inline std::string incompressible(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

inline std::string build(const Cabinet &cab, Layout *layoutOut = nullptr)
{
    Layout layout;
    // Each folder's uncompressed stream is its files' data in order.
    std::vector<std::string> streams(cab.folders.size());
    std::vector<uint32_t> offsets;
    for (const File &f : cab.files) {
        offsets.push_back(static_cast<uint32_t>(streams.at(f.folder).size()));
        streams[f.folder] += f.data;
    }
    std::vector<std::vector<std::string>> blocks(cab.folders.size());
    for (size_t i = 0; i < cab.folders.size(); ++i) {
        const Folder &folder = cab.folders[i];
        const std::string &s = streams[i];
        for (size_t at = 0; at < s.size(); at += folder.blockSize) {
            const size_t n = s.size() - at < folder.blockSize ? s.size() - at : folder.blockSize;
            std::string payload = folder.compression == kMszip ? mszipBlock(s, at, n, folder.history) : s.substr(at, n);
            std::string rec(8 + cab.dataReserve, '\0');
            put16(rec, 4, static_cast<uint16_t>(payload.size()));
            put16(rec, 6, static_cast<uint16_t>(n));
            for (size_t r = 0; r < cab.dataReserve; ++r)
                rec[8 + r] = static_cast<char>(0xA0 + r);
            rec += payload;
            if (cab.checksums) {
                const auto *p = reinterpret_cast<const uint8_t *>(rec.data());
                put32(rec, 0, checksum(p + 4, 4, checksum(p + 8 + cab.dataReserve, payload.size(), 0)));
            }
            blocks[i].push_back(rec);
        }
    }

    std::string out(36, '\0');
    out[0] = 'M', out[1] = 'S', out[2] = 'C', out[3] = 'F';
    out[0x18] = 3;
    out[0x19] = 1;
    put16(out, 0x1A, static_cast<uint16_t>(cab.folders.size()));
    put16(out, 0x1C, static_cast<uint16_t>(cab.files.size()));
    uint16_t flags = 0;
    if (cab.previous)
        flags |= 1;
    if (cab.next)
        flags |= 2;
    if (cab.reserve)
        flags |= 4;
    put16(out, 0x1E, flags);
    put16(out, 0x20, cab.setID);
    put16(out, 0x22, cab.cabinetIndex);
    if (cab.reserve) {
        std::string ext(4, '\0');
        put16(ext, 0, cab.headerReserve);
        ext[2] = static_cast<char>(cab.folderReserve);
        ext[3] = static_cast<char>(cab.dataReserve);
        out += ext + std::string(cab.headerReserve, 'h');
    }
    if (cab.previous)
        out += cab.previous->first + '\0' + cab.previous->second + '\0';
    if (cab.next)
        out += cab.next->first + '\0' + cab.next->second + '\0';
    layout.headerEnd = out.size();

    for (size_t i = 0; i < cab.folders.size(); ++i) {
        layout.folderRecords.push_back(out.size());
        out += std::string(8 + cab.folderReserve, 'f');
    }
    const size_t filesAt = out.size();
    put32(out, 0x10, static_cast<uint32_t>(filesAt));
    for (size_t i = 0; i < cab.files.size(); ++i) {
        const File &f = cab.files[i];
        layout.fileRecords.push_back(out.size());
        std::string rec(16, '\0');
        put32(rec, 0, static_cast<uint32_t>(f.data.size()));
        put32(rec, 4, offsets[i]);
        put16(rec, 8, f.storedFolderIndex.value_or(f.folder));
        put16(rec, 10, f.date);
        put16(rec, 12, f.time);
        put16(rec, 14, f.attribs);
        out += rec + f.name + '\0';
    }
    layout.blocks.resize(cab.folders.size());
    for (size_t i = 0; i < cab.folders.size(); ++i) {
        const size_t rec = layout.folderRecords[i];
        put32(out, rec, static_cast<uint32_t>(out.size()));
        put16(out, rec + 4, static_cast<uint16_t>(blocks[i].size()));
        put16(out, rec + 6, cab.folders[i].compression);
        for (const std::string &b : blocks[i]) {
            layout.blocks[i].push_back(out.size());
            out += b;
        }
    }
    put32(out, 0x08, static_cast<uint32_t>(out.size()));
    if (layoutOut)
        *layoutOut = layout;
    return out;
}

} // namespace cabcraft

#endif
