/*
 * fuzzcheck.h - what every harness shares: a check that stops the run with
 * its reason (libFuzzer then keeps the input), and the entry point each
 * harness defines.
 */
#ifndef QUILLBOX_FUZZ_FUZZCHECK_H
#define QUILLBOX_FUZZ_FUZZCHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                         \
        if (!(condition)) {                                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                   \
            std::abort();                                                                                        \
        }                                                                                                        \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#endif
