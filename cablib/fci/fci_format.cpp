#include "cablib/fci/fci_format.h"

namespace fcifmt {

void sealDataBlock(uint8_t *record, unsigned reserve, uint16_t compressed, uint16_t uncompressed)
{
    put16(record, cfdata_CompressedSize, compressed);
    put16(record, cfdata_UncompressedSize, uncompressed);
    // The sum runs over the data first, then over the sizes and the reserve
    // area that precede it.
    const size_t headerTail = cfdata_SIZEOF - cfdata_CompressedSize + reserve;
    uint32_t sum = checksum(record + cfdata_SIZEOF + reserve, compressed, 0);
    sum = checksum(record + cfdata_CompressedSize, headerTail, sum);
    put32(record, cfdata_CheckSum, sum);
}

} // namespace fcifmt
