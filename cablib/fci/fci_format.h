/*
 * fci_format.h - what the writing half of the cabinet library puts into
 * every cabinet and the limits it keeps, beside the shared record layouts of
 * cab_format.h; and the sealing of a CFDATA record.
 */
#ifndef QUILLBOX_FCI_FORMAT_H
#define QUILLBOX_FCI_FORMAT_H

#include "cablib/format/cab_format.h"

namespace fcifmt {

using namespace cabfmt;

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

// Fills a CFDATA record whose reserve area (zeroed by the caller) and data
// already sit in place behind the fixed fields: sizes and checksum.
void sealDataBlock(uint8_t *record, unsigned reserve, uint16_t compressed, uint16_t uncompressed);

} // namespace fcifmt

#endif
