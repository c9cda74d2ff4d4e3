// Large pages through mapped memory and the kernel's advice.
#include "cablib/lzx/lzx_largepages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace fci::lzx {

LargePages::LargePages(size_t bytes)
{
    constexpr size_t large = size_t(2) << 20;
    const size_t rounded = (bytes + large - 1) / large * large;
    // Mapped with a large page's worth to spare, so that the block can start
    // on a large page's boundary.
    void *p = mmap(nullptr, rounded + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + large - 1) & ~(large - 1);
    const size_t before = start - reinterpret_cast<uintptr_t>(p);
    if (before)
        munmap(p, before);
    if (large - before)
        munmap(reinterpret_cast<void *>(start + rounded), large - before);
    m_data = reinterpret_cast<void *>(start);
    m_bytes = rounded;
#ifdef MADV_HUGEPAGE
    // Below a few large pages the small ones do as well, and a large page
    // is cleared whole when first touched.
    if (m_bytes >= 4 * large)
        madvise(m_data, m_bytes, MADV_HUGEPAGE);
#endif
}

LargePages::~LargePages()
{
    if (m_data)
        munmap(m_data, m_bytes);
}

} // namespace fci::lzx
