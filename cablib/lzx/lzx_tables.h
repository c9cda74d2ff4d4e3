#pragma once
// The LZX format's numbers as the encoder uses them: frames and chunks, the
// main, length, aligned and pre-tree alphabets, the position slots, and one
// coded element (a literal or a match) as the parse hands it to the block
// writer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace fci::lzx {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t frameSize = 32768;
inline constexpr unsigned framesPerChunk = 4;
inline constexpr unsigned literalCount = 256;
inline constexpr unsigned minMatch = 2;
inline constexpr unsigned maxMatch = 257;
inline constexpr unsigned lengthHeaders = 8;   // length part of a main symbol; the last one means "see the length tree"
inline constexpr unsigned longLengthHeader = lengthHeaders - 1;
inline constexpr unsigned lengthSymbols = 249; // lengths 9 to 257
inline constexpr unsigned alignedSymbols = 8;
inline constexpr unsigned alignedBits = 3;
inline constexpr unsigned preSymbols = 20;
inline constexpr unsigned maxSlots = 50;
inline constexpr unsigned maxMainSymbols = literalCount + maxSlots * lengthHeaders;
inline constexpr unsigned recentOffsets = 3;

// Longest codes each tree can describe: main and length trees 16 bits,
// aligned lengths are sent in 3 bits, pre-tree lengths in 4.
inline constexpr unsigned mainLimit = 16;
inline constexpr unsigned lengthLimit = 16;
inline constexpr unsigned alignedLimit = 7;
inline constexpr unsigned preLimit = 15;

inline constexpr unsigned blockVerbatim = 1;
inline constexpr unsigned blockAligned = 2;
inline constexpr unsigned blockUncompressed = 3;

// Pre-tree symbols 0-16 are deltas; 17 and 18 are runs of zeros, 19 a short
// run of one length.
inline constexpr unsigned preZeros = 17;
inline constexpr unsigned preManyZeros = 18;
inline constexpr unsigned preSame = 19;

// libmspack, the reader behind cabextract and our own FDI, refuses a CFDATA
// payload larger than this.
inline constexpr size_t largestFramePayload = 32768 + 6144;

inline constexpr uint32_t noPosition = UINT32_MAX;
// Bytes after the input that word compares may read.
inline constexpr uint32_t wordSlack = 8;
// Match finders hash this many bytes: four keep the trees and chains of
// text short, and three-byte matches rarely pay for their offset.
inline constexpr uint32_t hashedBytes = 4;
inline constexpr uint32_t farHashedBytes = 8;
inline constexpr unsigned farHashBits = 18;
inline constexpr uint32_t unreached = UINT32_MAX;
// Bytes this close to eight bits of order-0 entropy are noise; smaller
// samples say too little.
inline constexpr double noiseEntropyBits = 7.98;
// Sampled sound and other binary data lie between this and noise, text and
// markup below.
inline constexpr double binaryEntropyBits = 6.0;
inline constexpr uint32_t smallestNoiseSample = 4096;
// Price of a code the statistics have never seen.
inline constexpr uint32_t unseenCodeBits = 14;

struct SlotTable {
    uint32_t base[maxSlots + 1] = {};
    uint8_t extra[maxSlots] = {};
    constexpr SlotTable()
    {
        uint32_t b = 0;
        for (unsigned i = 0; i < maxSlots; ++i) {
            extra[i] = uint8_t(i < 4 ? 0 : std::min(17u, (i - 2) / 2));
            base[i] = b;
            b += 1u << extra[i];
        }
        base[maxSlots] = b;
    }
};
inline constexpr SlotTable slots;
inline constexpr unsigned firstWideSlot = 36; // from here on every slot spans 2^17 offsets

// Slot of a formatted offset (match distance + 2; 0 to 2 name the recent
// offsets).
inline unsigned slotOf(uint32_t formatted)
{
    if (formatted < 4)
        return formatted;
    if (formatted < slots.base[firstWideSlot]) {
        const unsigned top = unsigned(std::bit_width(formatted)) - 1;
        return 2 * top + ((formatted >> (top - 1)) & 1);
    }
    return firstWideSlot + ((formatted - slots.base[firstWideSlot]) >> 17);
}

inline unsigned slotCountFor(unsigned windowBits)
{
    if (windowBits == 21)
        return 50;
    if (windowBits == 20)
        return 42;
    return windowBits * 2;
}

inline unsigned lengthHeaderOf(unsigned length)
{
    return std::min(length - minMatch, longLengthHeader);
}

// One coded element: a literal, or a match as main symbol, length footer and
// offset bits.
struct Symbol {
    uint16_t main;
    uint8_t lengthFooter;
    uint8_t extraBits;
    uint32_t extra;
    uint16_t span; // uncompressed bytes it stands for
};

inline bool hasLengthFooter(const Symbol &s)
{
    return s.main >= literalCount && ((s.main - literalCount) & longLengthHeader) == longLengthHeader;
}

} // namespace fci::lzx
