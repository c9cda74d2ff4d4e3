/*
 * fci_format.h - the records of the published cabinet format as the writer
 * lays them out: field offsets, fixed sizes, flags and the CFDATA checksum.
 *
 * All multi-byte fields are little-endian.  Records are built in byte
 * buffers by named offsets, never by overlaying structs, so padding and host
 * byte order cannot leak into a cabinet.
 */
#ifndef QUILLBOX_FCI_FORMAT_H
#define QUILLBOX_FCI_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace fcifmt {

// CFHEADER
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
// the optional reserve sizes that follow the fixed header
constexpr size_t cfheadext_HeaderReserved = 0x00;
constexpr size_t cfheadext_FolderReserved = 0x02;
constexpr size_t cfheadext_DataReserved = 0x03;
constexpr size_t cfheadext_SIZEOF = 0x04;

// CFFOLDER
constexpr size_t cffold_DataOffset = 0x00;
constexpr size_t cffold_NumBlocks = 0x04;
constexpr size_t cffold_CompType = 0x06;
constexpr size_t cffold_SIZEOF = 0x08;

// CFFILE (the NUL-terminated name follows)
constexpr size_t cffile_UncompressedSize = 0x00;
constexpr size_t cffile_FolderOffset = 0x04;
constexpr size_t cffile_FolderIndex = 0x08;
constexpr size_t cffile_Date = 0x0A;
constexpr size_t cffile_Time = 0x0C;
constexpr size_t cffile_Attribs = 0x0E;
constexpr size_t cffile_SIZEOF = 0x10;

// CFDATA (the reserve area, then the data follow)
constexpr size_t cfdata_CheckSum = 0x00;
constexpr size_t cfdata_CompressedSize = 0x04;
constexpr size_t cfdata_UncompressedSize = 0x06;
constexpr size_t cfdata_SIZEOF = 0x08;

constexpr uint16_t cfheadPREV_CABINET = 0x0001;
constexpr uint16_t cfheadNEXT_CABINET = 0x0002;
constexpr uint16_t cfheadRESERVE_PRESENT = 0x0004;

constexpr uint8_t versionMajor = 1;
constexpr uint8_t versionMinor = 3;

// Largest reserve areas the header can describe.
constexpr unsigned maxHeaderReserve = 60000; // published limit, below the 16-bit field
constexpr unsigned maxFolderReserve = 255;
constexpr unsigned maxDataReserve = 255;

// Every block but a folder's last holds exactly this many uncompressed bytes;
// readers size their window and output frames by it.
constexpr uint32_t blockSize = 32768;
// A folder holds at most 65535 blocks, so this many uncompressed bytes.
constexpr uint64_t maxFolderBytes = uint64_t(blockSize) * 65535;
constexpr uint32_t maxFilesPerCabinet = 65535;
constexpr uint32_t maxFoldersPerCabinet = 65535;
// Stored names: at most 255 bytes, the terminating NUL makes 256.
constexpr size_t maxNameLength = 255;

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
uint32_t checksum(const uint8_t *data, size_t length, uint32_t seed);

// Fills a CFDATA record whose reserve area (zeroed by the caller) and data
// already sit in place behind the fixed fields: sizes and checksum.
void sealDataBlock(uint8_t *record, unsigned reserve, uint16_t compressed, uint16_t uncompressed);

} // namespace fcifmt

#endif
