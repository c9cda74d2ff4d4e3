/*
 * fdi_format.h - the limits the reading half of the cabinet library holds a
 * cabinet to, beside the shared record layouts of cab_format.h.
 */
#ifndef QUILLBOX_FDI_FORMAT_H
#define QUILLBOX_FDI_FORMAT_H

#include "cablib/format/cab_format.h"

namespace fdi {

using namespace cabfmt;

// Every CFDATA block holds at most 32 KB of output.  Compressed data may be a
// little larger than its output when a compressor expands incompressible
// input; 6 KB is the margin every known reader allows, and anything above it
// is damage.
constexpr uint32_t kMaxBlockOutput = 32768;
constexpr uint32_t kMaxBlockInput = 32768 + 6144;

// The header reserve is at most 60,000 bytes in the published format.
constexpr uint32_t kMaxHeaderReserve = 60000;

// Names of files and of neighbouring cabinets, including their NUL.
constexpr size_t kMaxName = 256;

} // namespace fdi

#endif
