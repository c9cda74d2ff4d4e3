/*
 * memfs.h - files in memory behind the cabinet library's callbacks, with the
 * bookkeeping the harnesses check: every handle the library uses must be
 * one that is open, writes go only to targets, and nothing stays open or
 * allocated when a pass is over.
 */
#ifndef QUILLBOX_FUZZ_MEMFS_H
#define QUILLBOX_FUZZ_MEMFS_H

#include "fuzzcheck.h"
#include "platform/cabinet/fdifci.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fuzzsupport {

using Bytes = std::vector<uint8_t>;

class MemFs {
public:
    struct Handle {
        std::shared_ptr<Bytes> file;
        size_t at = 0;
        bool writable = false;
    };

    std::map<std::string, std::shared_ptr<Bytes>> files;
    std::map<INT_PTR, Handle> open;
    long allocations = 0;

    INT_PTR openFile(const char *name, int flags)
    {
        FUZZ_CHECK(name != nullptr);
        FUZZ_CHECK(std::memchr(name, '\0', 4096) != nullptr);
        const bool create = (flags & _O_CREAT) != 0;
        auto found = files.find(name);
        if (found == files.end()) {
            if (!create)
                return -1;
            found = files.emplace(name, std::make_shared<Bytes>()).first;
        }
        if (flags & _O_TRUNC)
            found->second->clear();
        const INT_PTR hf = m_next++;
        open[hf] = Handle{found->second, 0, (flags & (_O_WRONLY | _O_RDWR)) != 0};
        return hf;
    }

    Handle &handle(INT_PTR hf)
    {
        const auto found = open.find(hf);
        FUZZ_CHECK(found != open.end()); // a handle that is not open
        return found->second;
    }

    UINT read(INT_PTR hf, void *buffer, UINT cb)
    {
        Handle &h = handle(hf);
        const size_t size = h.file->size();
        const size_t n = h.at >= size ? 0 : std::min<size_t>(cb, size - h.at);
        if (n)
            std::memcpy(buffer, h.file->data() + h.at, n);
        h.at += n;
        return static_cast<UINT>(n);
    }

    UINT write(INT_PTR hf, const void *buffer, UINT cb)
    {
        Handle &h = handle(hf);
        FUZZ_CHECK(h.writable);
        if (h.file->size() < h.at + cb)
            h.file->resize(h.at + cb);
        if (cb)
            std::memcpy(h.file->data() + h.at, buffer, cb);
        h.at += cb;
        return cb;
    }

    int close(INT_PTR hf)
    {
        FUZZ_CHECK(open.erase(hf) == 1); // closed twice, or never opened
        return 0;
    }

    LONG seek(INT_PTR hf, LONG dist, int origin)
    {
        Handle &h = handle(hf);
        const long long base = origin == CABLIB_SEEK_SET ? 0
                               : origin == CABLIB_SEEK_CUR ? static_cast<long long>(h.at)
                                                           : static_cast<long long>(h.file->size());
        const long long to = base + dist;
        if (to < 0 || to > 0x7FFFFFFF)
            return -1;
        h.at = static_cast<size_t>(to);
        return static_cast<LONG>(to);
    }

    void *alloc(ULONG cb)
    {
        ++allocations;
        return std::malloc(cb);
    }
    void free(void *p)
    {
        if (p)
            --allocations;
        std::free(p);
    }

private:
    INT_PTR m_next = 100;
};

// FDI's callbacks carry no context, so they act on the file system of the
// pass under way.
inline MemFs *&currentFs()
{
    static MemFs *fs = nullptr;
    return fs;
}

namespace fdicb {
inline void *DIAMONDAPI alloc(ULONG cb) { return currentFs()->alloc(cb); }
inline void DIAMONDAPI free(void *p) { currentFs()->free(p); }
inline INT_PTR DIAMONDAPI open(char *name, int flags, int) { return currentFs()->openFile(name, flags); }
inline UINT DIAMONDAPI read(INT_PTR hf, void *b, UINT cb) { return currentFs()->read(hf, b, cb); }
inline UINT DIAMONDAPI write(INT_PTR hf, void *b, UINT cb) { return currentFs()->write(hf, b, cb); }
inline int DIAMONDAPI close(INT_PTR hf) { return currentFs()->close(hf); }
inline LONG DIAMONDAPI seek(INT_PTR hf, LONG d, int o) { return currentFs()->seek(hf, d, o); }
} // namespace fdicb

// A string the library hands over must end within the published buffer.
inline bool endsWithin(const char *s, size_t capacity)
{
    return s == nullptr || std::memchr(s, '\0', capacity) != nullptr;
}

} // namespace fuzzsupport

#endif
