// The match finder: binary trees over the window's near part, one probe of
// a hash table beyond it.
#include "cablib/lzx/lzx_encoder_p.h"

namespace fci {

// Every match longer than the one before at each position of the chunk,
// none crossing a frame boundary; after a match of the nice length the
// positions it covers are not searched, only inserted where the frame's
// search says so.
void LzxEncoder::Impl::collectMatches(uint32_t start, uint32_t end, uint32_t inputEnd)
{
    // Trees over more than 64K positions no longer fit a core's cache, and
    // their nodes are fetched ahead as well.
    if (m_treeMask >= (1u << 16))
        collectMatchesWith<true>(start, end, inputEnd);
    else
        collectMatchesWith<false>(start, end, inputEnd);
}

template<bool prefetch>
void LzxEncoder::Impl::collectMatchesWith(uint32_t start, uint32_t end, uint32_t inputEnd)
{
    const uint32_t n = end - start;
    m_firstMatch.resize(n + 1);
    // Room for every match of every position: one per tree level and a far
    // one each.
    const size_t perPosition = m_search.chainDepth + 1;
    if (m_matchCapacity < perPosition * n) {
        m_matchCapacity = perPosition * n;
        m_matches.reset(new Match[m_matchCapacity]);
    }
    Match *const matches = m_matches.get();
    uint32_t *const firstMatch = m_firstMatch.data();
    Match *out = matches;
    const uint32_t hashable = inputEnd >= hashedBytes ? inputEnd - hashedBytes + 1 : 0;
    const bool far = !m_farHead.empty();
    const unsigned niceLength = m_search.niceLength;
    const bool enterCovered = m_search.enterCovered;
    constexpr uint32_t lookAhead = 8;
    for (uint32_t p = start; p < end;) {
        firstMatch[p - start] = uint32_t(out - matches);
        if (p >= hashable) {
            ++p;
            continue;
        }
        if (p + lookAhead < hashable) {
            // The heads are too many for the first-level cache: the head a
            // few positions on and the first node it leads to are fetched
            // early.
            __builtin_prefetch(&m_head[hashAt(p + lookAhead)]);
            if (far && p + lookAhead + farHashedBytes <= inputEnd)
                __builtin_prefetch(&m_farHead[farHashAt(p + lookAhead)]);
            const uint32_t next = m_head[hashAt(p + 2)];
            if (next < p) {
                __builtin_prefetch(&m_tree[2 * size_t(next & m_treeMask)]);
                __builtin_prefetch(at(next));
            }
        }
        const unsigned frameLimit = std::min(maxMatch, end - p);
        unsigned best = searchTree<prefetch, true>(p, inputEnd, frameLimit, out);
        if (far)
            best = searchFar(p, inputEnd, frameLimit, best, &out);
        ++p;
        if (best >= std::min(niceLength, frameLimit) && best > minMatch) {
            // Without the covered positions the trees still hold the last
            // one, so that what follows the match can be found.
            for (const uint32_t skipEnd = p - 1 + best; p < skipEnd; ++p) {
                firstMatch[p - start] = uint32_t(out - matches);
                if (p < hashable && (enterCovered || p + 1 == skipEnd)) {
                    searchTree<prefetch, false>(p, inputEnd, 0, out);
                    if (far)
                        searchFar(p, inputEnd, 0, 0, nullptr);
                }
            }
        }
    }
    firstMatch[n] = uint32_t(out - matches);
}

// Inserts a position into its tree and, when `record` is set, records the
// matches met on the way down there, each longer than the last, cut to
// `frameLimit`.  The tree is ordered on up to the nice length, across frame
// boundaries; lengths are always measured from the first byte, so a tree
// whose order was cut short at the end of the input can cost a match, never
// give a wrong one.  A match of the nice length is followed to its end, so
// that the parse, which takes it whole, loses nothing by the cut.
template<bool prefetch, bool record>
[[gnu::always_inline]] inline unsigned LzxEncoder::Impl::searchTree(uint32_t position, uint32_t end,
                                                                    unsigned frameLimit, Match *&out)
{
    const unsigned compareLimit = std::min(m_search.niceLength, end - position);
    const uint32_t hash = hashAt(position);
    uint32_t candidate = m_head[hash];
    m_head[hash] = position;
    uint32_t *const tree = m_tree;
    const uint32_t treeMask = m_treeMask;
    const uint8_t *const base = m_buffer.get() - m_bufferStart;
    // In reach are the positions from `oldest` to the one before this; as an
    // unsigned difference one compare also turns away noPosition.
    const uint32_t oldest = position > m_treeDistance ? position - m_treeDistance : 0;
    const uint32_t span = position - oldest;
    uint32_t *smaller = &tree[2 * size_t(position & treeMask)];
    uint32_t *larger = smaller + 1;
    const uint8_t *const here = base + position;
    unsigned best = minMatch;
    Match *found = out;
    for (unsigned depth = m_search.chainDepth;; --depth) {
        if (depth == 0 || candidate - oldest >= span) {
            *smaller = *larger = noPosition;
            break;
        }
        const uint8_t *const there = base + candidate;
        uint32_t *const links = &tree[2 * size_t(candidate & treeMask)];
        if constexpr (prefetch) {
            // Both ways down are fetched while this node is compared.
            const uint32_t left = links[0], right = links[1];
            if (left < position) {
                __builtin_prefetch(&tree[2 * size_t(left & treeMask)]);
                __builtin_prefetch(base + left);
            }
            if (right < position) {
                __builtin_prefetch(&tree[2 * size_t(right & treeMask)]);
                __builtin_prefetch(base + right);
            }
        }
        const unsigned length = matchLength(here, there, compareLimit);
        if constexpr (record) {
            if (length > best && frameLimit > best) {
                best = std::min(length, frameLimit);
                if (length == compareLimit && frameLimit > best)
                    best += matchLength(here + best, there + best, frameLimit - best);
                *found++ = {best, position - candidate};
            }
        }
        if (length >= compareLimit) {
            *smaller = links[0];
            *larger = links[1];
            break;
        }
        if (there[length] < here[length]) {
            *smaller = candidate;
            smaller = links + 1;
            candidate = links[1];
        } else {
            *larger = candidate;
            larger = links;
            candidate = links[0];
        }
    }
    out = found;
    return best;
}

// The latest earlier position with the same eight bytes, when the window
// reaches past the trees: a match longer than `best` is recorded.
unsigned LzxEncoder::Impl::searchFar(uint32_t position, uint32_t end, unsigned frameLimit, unsigned best, Match **out)
{
    if (end - position < farHashedBytes)
        return best;
    const uint32_t hash = farHashAt(position);
    const uint32_t candidate = m_farHead[hash];
    m_farHead[hash] = position;
    if (!out || candidate >= position || position - candidate > m_maxDistance)
        return best;
    const unsigned length = matchLength(at(position), at(candidate), frameLimit);
    if (length > best) {
        *(*out)++ = {length, position - candidate};
        best = length;
    }
    return best;
}

} // namespace fci
