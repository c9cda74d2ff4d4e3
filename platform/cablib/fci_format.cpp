/*
 * Computes the CFDATA checksum and stores it, with the two sizes, in a block's fixed fields; the
 * first checksum run seeds the second.
 */
#include "fci_format.h"

namespace fcifmt {

uint32_t checksum(const uint8_t *data, size_t length, uint32_t seed)
{
    uint32_t sum = seed;
    size_t words = length / 4;
    const uint8_t *p = data;
    for (; words > 0; --words, p += 4)
        sum ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    uint32_t tail = 0;
    // Leftover bytes 01 02 03 give 0x010203, whereas a full word puts its first byte lowest; with
    // no remainder the tail stays 0.
    switch (length % 4) {
    case 3:
        tail |= uint32_t(*p++) << 16;
        [[fallthrough]];
    case 2:
        tail |= uint32_t(*p++) << 8;
        [[fallthrough]];
    case 1:
        tail |= *p;
        break;
    default:
        break;
    }
    return sum ^ tail;
}

void sealDataBlock(uint8_t *record, unsigned reserve, uint16_t compressed, uint16_t uncompressed)
{
    put16(record, cfdata_CompressedSize, compressed);
    put16(record, cfdata_UncompressedSize, uncompressed);
    // The sum runs over the data first, then over the sizes and the reserve
    // area that precede it.
    const size_t headerTail = cfdata_SIZEOF - cfdata_CompressedSize + reserve;
    uint32_t sum = checksum(record + cfdata_SIZEOF + reserve, compressed, 0);
    // Covers the sizes just stored, so both put16 calls must come first.
    sum = checksum(record + cfdata_CompressedSize, headerTail, sum);
    put32(record, cfdata_CheckSum, sum);
}

} // namespace fcifmt
