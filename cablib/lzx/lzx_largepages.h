#pragma once
// Memory for the match finder's trees, on large pages where there are any.
#include <cstddef>
#include <utility>

namespace fci::lzx {

// Memory the match finder reaches into at random: large enough that, in
// pages of 4 KB, nearly every node visited is a miss of the address
// translation cache as well as of the data cache.  Large pages are asked for
// where the system has them (mapped memory starts out zero, never read
// before it is written here either way).
class LargePages {
public:
    LargePages() = default;
    explicit LargePages(size_t bytes);
    LargePages(const LargePages &) = delete;
    LargePages &operator=(const LargePages &) = delete;
    LargePages(LargePages &&other) noexcept : m_data(other.m_data), m_bytes(other.m_bytes) { other.m_data = nullptr; }
    LargePages &operator=(LargePages &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    ~LargePages();
    void *data() const { return m_data; }

private:
    void *m_data = nullptr;
    size_t m_bytes = 0;
};

} // namespace fci::lzx
