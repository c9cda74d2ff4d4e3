#pragma once
// Huffman code lengths under a length limit, and the canonical codes they
// give, for the main, length, aligned and pre-trees.
#include "cablib/lzx/lzx_tables.h"

namespace fci::lzx {

// Code lengths no longer than `limit` for the symbols that occur.  The code
// is always complete, as readers require: a lone symbol gets a partner.
void buildLengths(const uint32_t *freq, unsigned count, unsigned limit, uint8_t *lengths);

// Canonical codes: shorter codes first, equal lengths in symbol order.
void buildCodes(const uint8_t *lengths, unsigned count, uint32_t *codes);

} // namespace fci::lzx
