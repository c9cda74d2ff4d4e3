/*
 * XORs a byte buffer into one 32-bit sum in three stages that share the index i: eight-byte
 * strides on little-endian hosts, then the whole words left over, then a tail of up to three
 * bytes.
 */
#include "cablib/format/cab_format.h"

#include <bit>
#include <cstring>

namespace cabfmt {

uint32_t checksum(const uint8_t *data, size_t size, uint32_t seed)
{
    const size_t whole = size & ~size_t{3};
    size_t i = 0;
    uint32_t sum = seed;
    if constexpr (std::endian::native == std::endian::little) {
        // XOR is bytewise, so eight bytes at a time fold to the same sum.
        uint64_t wide = 0;
        for (; i + 8 <= whole; i += 8) {
            uint64_t v;
            std::memcpy(&v, data + i, 8);
            wide ^= v;
        }
        sum ^= static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
    }
    for (; i < whole; i += 4)
        sum ^= readU32(data + i);
    // With 7 bytes, i is 4 here: data[4] goes to bits 16-23, data[5] to bits 8-15 and data[6] to
    // bits 0-7.
    uint32_t tail = 0;
    switch (size & 3) {
    case 3:
        tail |= static_cast<uint32_t>(data[i++]) << 16;
        [[fallthrough]];
    case 2:
        tail |= static_cast<uint32_t>(data[i++]) << 8;
        [[fallthrough]];
    case 1:
        tail |= data[i];
        break;
    default:
        break;
    }
    return sum ^ tail;
}

} // namespace cabfmt
