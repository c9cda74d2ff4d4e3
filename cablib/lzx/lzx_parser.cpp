// The parser: a minimum-cost path through each frame under prices taken
// from the symbols chosen before it.
#include "cablib/lzx/lzx_encoder_p.h"
#include "cablib/lzx/lzx_huffman.h"

namespace fci {

// Cheapest way through one frame under the current prices.  The recent
// offsets travel with the cheapest path to each position; a match of the
// nice length is taken as it is, skipping the positions it covers.
void LzxEncoder::Impl::parse(uint32_t start, uint32_t end)
{
    auto improve = [](Node &node, uint32_t cost, uint32_t step) {
        if (cost < node.cost) {
            node.cost = cost;
            node.step = step;
        }
    };
    const uint32_t n = end - start;
    reserveNodes(n + 1);
    // Locals throughout: the nodes are written through plain integers,
    // which would otherwise make the compiler reload every member.
    Node *const nodes = m_nodes.get();
    const uint32_t *const mainCosts = m_mainCost;
    const uint32_t *const lengthCosts = m_lengthCost;
    const Match *const allMatches = m_matches.get();
    const uint32_t *const firstMatch = m_firstMatch.data();
    const uint8_t *const here0 = at(start);
    const unsigned niceLength = m_search.niceLength;
    for (uint32_t i = 1; i <= n; ++i)
        nodes[i].cost = unreached;
    nodes[0].cost = 0;
    nodes[0].step = 0;
    uint64_t *const ring = m_recentRing;
    ring[0] = m_recent[0] | uint64_t(m_recent[1]) << recentBits | uint64_t(m_recent[2]) << 2 * recentBits;

    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t p = start + i;
        uint32_t r0, r1, r2;
        {
            const uint32_t step = nodes[i].step;
            const uint32_t length = step & stepLengthMask;
            const uint64_t before = ring[(i - length) & recentRingMask];
            r0 = uint32_t(before & recentMask);
            r1 = uint32_t(before >> recentBits & recentMask);
            r2 = uint32_t(before >> 2 * recentBits);
            if (length > 1) {
                const uint32_t formatted = step >> stepLengthBits;
                if (formatted == 1)
                    std::swap(r0, r1);
                else if (formatted == 2)
                    std::swap(r0, r2);
                else if (formatted > 2) {
                    r2 = r1;
                    r1 = r0;
                    r0 = formatted - 2;
                }
            }
            ring[i & recentRingMask] = r0 | uint64_t(r1) << recentBits | uint64_t(r2) << 2 * recentBits;
        }
        const uint32_t cost = nodes[i].cost;
        Node *const from = nodes + i;
        const uint8_t *const here = here0 + i;
        improve(from[1], cost + mainCosts[here[0]], 1);
        const unsigned limit = std::min(maxMatch, end - p);
        if (limit < minMatch)
            continue;

        // The recent offsets that repeat at least two bytes here, each
        // offset once.
        unsigned repLength[recentOffsets] = {0, 0, 0};
        uint16_t head;
        std::memcpy(&head, here, 2);
        auto repeats = [&](uint32_t d) {
            uint16_t there;
            if (d > p)
                return 0u;
            std::memcpy(&there, here - d, 2);
            return there == head ? 2 + matchLength(here + 2, here + 2 - d, limit - 2) : 0u;
        };
        repLength[0] = repeats(r0);
        if (r1 != r0)
            repLength[1] = repeats(r1);
        if (r2 != r0 && r2 != r1)
            repLength[2] = repeats(r2);
        unsigned longest = repLength[0], longestRep = 0;
        if (repLength[1] > longest)
            longest = repLength[1], longestRep = 1;
        if (repLength[2] > longest)
            longest = repLength[2], longestRep = 2;

        const Match *matches = allMatches + firstMatch[i];
        const Match *matchesEnd = allMatches + firstMatch[i + 1];
        const unsigned longestMatch = matches == matchesEnd ? 0 : matchesEnd[-1].length();

        // Offers every length from `shortest` to `longest` of a match
        // with the given slot; the main symbol names lengths up to 8 on
        // its own, longer ones add a code of the length tree.
        auto offer = [&](unsigned shortest, unsigned longest, unsigned slot, uint32_t formatted) {
            const uint32_t base = cost + slots.extra[slot];
            const uint32_t *mainCost = mainCosts + literalCount + slot * lengthHeaders;
            const uint32_t tag = formatted << stepLengthBits;
            constexpr unsigned firstLong = minMatch + longLengthHeader;
            unsigned length = shortest;
            for (const unsigned shortEnd = std::min(longest, firstLong - 1); length <= shortEnd; ++length)
                improve(from[length], base + mainCost[length - minMatch], tag | length);
            const uint32_t longBase = base + mainCost[longLengthHeader];
            for (; length <= longest; ++length)
                improve(from[length], longBase + lengthCosts[length - firstLong], tag | length);
        };

        const unsigned nice = std::min(niceLength, limit);
        if (std::max(longest, longestMatch) >= nice) {
            // One long match: take it whole and go on after it.
            if (longest >= longestMatch) {
                offer(longest, longest, longestRep, longestRep);
                i += longest - 1;
            } else {
                const uint32_t formatted = matchesEnd[-1].distance() + 2;
                offer(longestMatch, longestMatch, slotOf(formatted), formatted);
                i += longestMatch - 1;
            }
            continue;
        }

        if (repLength[0])
            offer(minMatch, repLength[0], 0, 0);
        if (repLength[1])
            offer(minMatch, repLength[1], 1, 1);
        if (repLength[2])
            offer(minMatch, repLength[2], 2, 2);
        unsigned shorter = std::max(minMatch, longest);
        for (const Match *m = matches; m != matchesEnd; ++m) {
            const unsigned length = m->length();
            if (length <= shorter)
                continue;
            const uint32_t formatted = m->distance() + 2;
            offer(shorter + 1, length, slotOf(formatted), formatted);
            shorter = length;
        }
    }
}

// The frame's cheapest path as symbols after those of the frames before,
// with the recent offsets the reader holds at its end.
void LzxEncoder::Impl::takePath(uint32_t start, uint32_t end)
{
    std::vector<uint32_t> &steps = m_steps;
    steps.clear();
    for (uint32_t i = end - start; i > 0; i -= m_nodes[i].step & stepLengthMask)
        steps.push_back(i);
    std::reverse(steps.begin(), steps.end());

    uint32_t recent[recentOffsets];
    std::copy(m_recent, m_recent + recentOffsets, recent);
    uint32_t position = start;
    for (uint32_t to : steps) {
        const uint32_t length = m_nodes[to].step & stepLengthMask;
        Symbol s{};
        s.span = uint16_t(length);
        if (length == 1) {
            s.main = *at(position);
        } else {
            const uint32_t formatted = m_nodes[to].step >> stepLengthBits;
            unsigned slot;
            if (formatted < recentOffsets) {
                slot = formatted;
                std::swap(recent[0], recent[formatted]);
            } else {
                slot = slotOf(formatted);
                s.extraBits = slots.extra[slot];
                s.extra = formatted - slots.base[slot];
                recent[2] = recent[1];
                recent[1] = recent[0];
                recent[0] = formatted - 2;
            }
            const unsigned header = lengthHeaderOf(length);
            s.main = uint16_t(literalCount + slot * lengthHeaders + header);
            if (header == longLengthHeader)
                s.lengthFooter = uint8_t(length - minMatch - longLengthHeader);
        }
        m_symbols.push_back(s);
        position += length;
    }
    m_frameSymbols.push_back(m_symbols.size());
    m_frameStart.push_back(end);
    m_frameRecent.push_back({recent[0], recent[1], recent[2]});
    std::copy(recent, recent + recentOffsets, m_recent);
}

// Prices for the next parse: the code lengths the symbols would earn, with
// a share for codes not seen so that they stay possible.
void LzxEncoder::Impl::priceFromSymbols(size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        ++m_pricedMain[s.main];
        if (hasLengthFooter(s))
            ++m_pricedLength[s.lengthFooter];
    }
    uint32_t freq[maxMainSymbols];
    uint8_t lengths[maxMainSymbols];
    for (unsigned i = 0; i < m_mainCount; ++i)
        freq[i] = m_pricedMain[i] * 8 + 1;
    buildLengths(freq, m_mainCount, mainLimit, lengths);
    for (unsigned i = 0; i < m_mainCount; ++i)
        m_mainCost[i] = lengths[i];
    for (unsigned i = 0; i < lengthSymbols; ++i)
        freq[i] = m_pricedLength[i] * 8 + 1;
    buildLengths(freq, lengthSymbols, lengthLimit, lengths);
    for (unsigned i = 0; i < lengthSymbols; ++i)
        m_lengthCost[i] = lengths[i];
    m_priced = true;
}

// First prices of a folder: literals from the chunk's byte counts, matches
// at a guess.
void LzxEncoder::Impl::priceFromBytes(uint32_t start, uint32_t end)
{
    uint32_t freq[literalCount] = {};
    for (uint32_t p = start; p < end; ++p)
        ++freq[*at(p)];
    uint8_t lengths[literalCount];
    buildLengths(freq, literalCount, mainLimit, lengths);
    for (unsigned i = 0; i < literalCount; ++i)
        m_mainCost[i] = lengths[i] ? lengths[i] : unseenCodeBits;
    for (unsigned i = literalCount; i < m_mainCount; ++i)
        m_mainCost[i] = 9;
    std::fill(m_lengthCost, m_lengthCost + lengthSymbols, 7);
}

} // namespace fci
