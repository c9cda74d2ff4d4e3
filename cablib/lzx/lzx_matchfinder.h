#pragma once
// What the match finder needs beside the encoder's state: how hard each
// window searches, and the word-wise compare its tree walk spends its time in.
#include "cablib/lzx/lzx_tables.h"
#include <bit>
#include <cstring>

namespace fci::lzx {

// How hard each window size works.  The smallest must stay fast; the
// largest trades speed for the last few per cent.
struct Search {
    unsigned chainDepth;  // tree nodes visited per position
    unsigned niceLength;  // a match this long is taken whole without looking further
    bool enterCovered;    // whether the positions such a match covers go into the trees
};
struct Effort {
    Search text;   // frames of text and markup
    Search binary; // frames of sampled sound and other binary data
    unsigned hashBits;
    unsigned treeBits; // the trees cover this much of the window, the far table the rest
    unsigned firstFramePricings; // parses of a folder's first frame that only price the next
};

// Sampled sound walks the trees deep for matches of a few bytes each and
// gains little from it: at the smallest window a shallow search costs its
// frames about 2.5 % in size and saves a third of their time, and at the
// largest a lighter one leaves that window's time to the deeper search of
// text.  The largest window's trees cover all of it: text repeats whole
// phrases from megabytes back, and the far table's one probe finds about a
// third of what trees do there (3 % of the size of text; a table of eight
// ways finds half and costs more time than the trees).  A second pricing of
// a folder's first frame gains 0.3 % on a package's page and costs the
// smaller windows' pages 8 % of their time, so only the largest spends it.
inline Effort effortFor(unsigned windowBits)
{
    static constexpr Effort table[] = {
        {{12, 24, false}, {4, 12, false}, 15, 15, 1}, // 32 KB
        {{12, 32, true}, {12, 32, true}, 16, 16, 1}, // 64 KB
        {{12, 40, true}, {12, 40, true}, 16, 17, 1}, // 128 KB
        {{14, 48, true}, {14, 48, true}, 17, 17, 1}, // 256 KB
        {{14, 48, true}, {14, 48, true}, 17, 17, 1}, // 512 KB
        {{16, 48, true}, {16, 48, true}, 17, 17, 1}, // 1 MB
        {{24, 128, false}, {8, 32, true}, 17, 21, 2}, // 2 MB
    };
    return table[windowBits - LzxEncoder::smallestWindowBits];
}

// Bytes `a` and `b` have in common, at most `limit`.  Whole words are
// compared, so up to seven bytes past the limit are read: the input buffer
// keeps that much slack after its last byte, cleared.
[[gnu::always_inline]] inline unsigned matchLength(const uint8_t *a, const uint8_t *b, unsigned limit)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (unsigned length = 0; length < limit; length += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y)
                return std::min(limit, length + unsigned(std::countr_zero(x ^ y) >> 3));
        }
        return limit;
    } else {
        unsigned length = 0;
        while (length < limit && a[length] == b[length])
            ++length;
        return length;
    }
}

} // namespace fci::lzx
