/*
 * cab_format.h - record layouts of the published cabinet format, shared by
 * the reading and the writing half of the cabinet library: field offsets,
 * fixed sizes, flags, little-endian field access and the CFDATA checksum.
 *
 * Records are decoded from and built in byte buffers by these named offsets,
 * never by overlaying structs, so padding and host byte order never reach a
 * cabinet.
 */
#ifndef QUILLBOX_CAB_FORMAT_H
#define QUILLBOX_CAB_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace cabfmt {

// CFHEADER, the fixed part at the start of every cabinet.
constexpr size_t cfhead_Signature = 0x00;
constexpr size_t cfhead_CabinetSize = 0x08;
constexpr size_t cfhead_FileOffset = 0x10;
constexpr size_t cfhead_MinorVersion = 0x18;
constexpr size_t cfhead_MajorVersion = 0x19;
constexpr size_t cfhead_NumFolders = 0x1A;
constexpr size_t cfhead_NumFiles = 0x1C;
constexpr size_t cfhead_Flags = 0x1E;
constexpr size_t cfhead_SetID = 0x20;
constexpr size_t cfhead_CabinetIndex = 0x22;
constexpr size_t cfhead_SIZEOF = 0x24;

// The optional reserve-size fields that follow CFHEADER when
// cfheadRESERVE_PRESENT is set.
constexpr size_t cfheadext_HeaderReserved = 0x00;
constexpr size_t cfheadext_FolderReserved = 0x02;
constexpr size_t cfheadext_DataReserved = 0x03;
constexpr size_t cfheadext_SIZEOF = 0x04;

// CFFOLDER
constexpr size_t cffold_DataOffset = 0x00;
constexpr size_t cffold_NumBlocks = 0x04;
constexpr size_t cffold_CompType = 0x06;
constexpr size_t cffold_SIZEOF = 0x08;

// CFFILE, followed by the NUL-terminated name
constexpr size_t cffile_UncompressedSize = 0x00;
constexpr size_t cffile_FolderOffset = 0x04;
constexpr size_t cffile_FolderIndex = 0x08;
constexpr size_t cffile_Date = 0x0A;
constexpr size_t cffile_Time = 0x0C;
constexpr size_t cffile_Attribs = 0x0E;
constexpr size_t cffile_SIZEOF = 0x10;

// CFDATA, followed by the data reserve and the compressed bytes
constexpr size_t cfdata_CheckSum = 0x00;
constexpr size_t cfdata_CompressedSize = 0x04;
constexpr size_t cfdata_UncompressedSize = 0x06;
constexpr size_t cfdata_SIZEOF = 0x08;

constexpr uint16_t cfheadPREV_CABINET = 0x0001;
constexpr uint16_t cfheadNEXT_CABINET = 0x0002;
constexpr uint16_t cfheadRESERVE_PRESENT = 0x0004;

// Folder indexes with a special meaning for files that span cabinets.
constexpr uint16_t ifoldCONTINUED_FROM_PREV = 0xFFFD;
constexpr uint16_t ifoldCONTINUED_TO_NEXT = 0xFFFE;
constexpr uint16_t ifoldCONTINUED_PREV_AND_NEXT = 0xFFFF;

inline uint16_t readU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void put16(uint8_t *p, size_t off, uint16_t v)
{
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
}

inline void put32(uint8_t *p, size_t off, uint32_t v)
{
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
    p[off + 2] = uint8_t(v >> 16);
    p[off + 3] = uint8_t(v >> 24);
}

// The CFDATA checksum: little-endian 32-bit words XORed together, with the
// trailing 1 to 3 bytes folded in high byte first as the format defines it.
// `seed` chains a sum over several pieces (the data, then the sizes and the
// reserve area in front of it).
uint32_t checksum(const uint8_t *data, size_t size, uint32_t seed);

} // namespace cabfmt

#endif
