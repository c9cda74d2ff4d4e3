/*
 * Turns symbol counts into code lengths, and lengths into codes. buildLengths takes each leaf's
 * depth in a plain Huffman tree, cuts it to the limit, then adjusts the lengths until they fill
 * the code space exactly. buildCodes works from the lengths alone, so equal lengths give equal
 * codes.
 */
#include "cablib/lzx/lzx_huffman.h"

#include <algorithm>
#include <vector>

namespace fci::lzx {

void buildLengths(const uint32_t *freq, unsigned count, unsigned limit, uint8_t *lengths)
{
    std::fill(lengths, lengths + count, 0);
    std::vector<unsigned> used;
    for (unsigned i = 0; i < count; ++i)
        if (freq[i])
            used.push_back(i);
    if (used.empty())
        return;
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        // The partner is symbol 0, or 1 when the lone symbol is 0, so `count` must be at least 2.
        lengths[used[0] == 0 ? 1 : 0] = 1;
        return;
    }
    std::stable_sort(used.begin(), used.end(), [&](unsigned a, unsigned b) { return freq[a] < freq[b]; });

    // Two-queue Huffman over the sorted leaves.
    const size_t n = used.size();
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<uint32_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i)
        weight[i] = freq[used[i]];
    size_t leaf = 0, inner = n;
    for (size_t next = n; next < 2 * n - 1; ++next) {
        size_t pick[2];
        for (size_t &p : pick) {
            // Merged weights never decrease, so the lightest node is at the front of one queue;
            // `inner >= next` means no merged node is waiting.
            if (leaf < n && (inner >= next || weight[leaf] <= weight[inner]))
                p = leaf++;
            else
                p = inner++;
        }
        weight[next] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = uint32_t(next);
    }
    std::vector<uint32_t> depth(2 * n - 1, 0);
    // Parents have higher indices than their children, so going down from the root finds each
    // parent's depth already set.
    for (size_t i = 2 * n - 1; i-- > 0;)
        depth[i] = i == 2 * n - 2 ? 0 : depth[parent[i]] + 1;

    const uint64_t full = uint64_t(1) << limit;
    uint64_t kraft = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned len = std::min<unsigned>(depth[i], limit);
        lengths[used[i]] = uint8_t(len);
        kraft += full >> len;
    }
    // Too long codes were cut to the limit: lengthen the rarest others
    // until the code fits again, then spend any slack on the commonest.
    while (kraft > full) {
        // Counts 1, 1, 2, 4 with limit 2: depths 3, 3, 2, 1 are cut to 2, 2, 2, 1, a sum of 5
        // against 4; lengthening the last to 2 gives 4. More than `1 << limit` used symbols could
        // never fit.
        for (unsigned s : used) {
            if (lengths[s] < limit) {
                kraft -= full >> (lengths[s] + 1);
                ++lengths[s];
                if (kraft <= full)
                    break;
            }
        }
    }
    for (bool changed = true; changed && kraft < full;) {
        changed = false;
        for (auto it = used.rbegin(); it != used.rend(); ++it) {
            const unsigned s = *it;
            if (lengths[s] > 1 && kraft + (full >> lengths[s]) <= full) {
                kraft += full >> lengths[s];
                --lengths[s];
                changed = true;
            }
        }
    }
}

void buildCodes(const uint8_t *lengths, unsigned count, uint32_t *codes)
{
    unsigned perLength[mainLimit + 2] = {};
    for (unsigned i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    // Unused symbols take no code space.
    perLength[0] = 0;
    uint32_t next[mainLimit + 2] = {};
    uint32_t code = 0;
    for (unsigned len = 1; len <= mainLimit; ++len) {
        // Lengths 1, 2, 2 give first codes 0 and 2, hence codes 0, 10, 11 in binary.
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    for (unsigned i = 0; i < count; ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
}

} // namespace fci::lzx
