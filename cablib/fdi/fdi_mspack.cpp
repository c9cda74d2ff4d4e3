#include "cablib/fdi/fdi_mspack.h"

#include <mspack.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace fdi {

// The name under which libmspack is asked to write a file; open() hands out
// the current target handle for it instead of creating anything.
static const char kTargetName[] = "\x01quillbox-target";

struct MspackExtractor::System {
    mspack_system base;
};

namespace {

struct Handle {
    INT_PTR hf;
    const Context *ctx;
    bool isTarget;
};

// libmspack hands its decoders a copy of our mspack_system, so `self` is not
// always the structure we made and cannot lead back to the extractor.  Every
// call into libmspack happens inside an ActiveScope instead, which names the
// extractor for the callbacks it makes.  The slot is module-wide rather than
// thread-local: the module is loaded and unloaded for every operation, and a
// thread-local slot would leave a stale entry in each thread's TLS table that
// outlives the module.  So one libmspack decode runs at a time in the process;
// the lock sees to that (recursive, for a callback that reads again).
std::recursive_mutex g_activeLock;
MspackExtractor *g_active = nullptr;

class ActiveScope {
public:
    explicit ActiveScope(MspackExtractor *extractor) : m_lock(g_activeLock), m_previous(g_active)
    {
        g_active = extractor;
    }
    ~ActiveScope() { g_active = m_previous; }
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    MspackExtractor *m_previous;
};

MspackExtractor *ownerOf(mspack_system *)
{
    return g_active;
}

mspack_file *sysOpen(mspack_system *self, const char *filename, int mode)
{
    MspackExtractor *owner = ownerOf(self);
    const Context &ctx = owner->context();
    auto *handle = static_cast<Handle *>(ctx.allocate(sizeof(Handle)));
    if (!handle)
        return nullptr;
    if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(filename, kTargetName) == 0) {
        *handle = Handle{owner->target(), &ctx, true};
        return reinterpret_cast<mspack_file *>(handle);
    }
    if (mode != MSPACK_SYS_OPEN_READ) {
        ctx.release(handle);
        return nullptr;
    }
    const INT_PTR hf = ctx.open(const_cast<char *>(filename), _O_BINARY | _O_RDONLY, _S_IREAD | _S_IWRITE);
    if (hf == -1) {
        ctx.release(handle);
        return nullptr;
    }
    *handle = Handle{hf, &ctx, false};
    return reinterpret_cast<mspack_file *>(handle);
}

// The target belongs to the caller, who closes it on the close-file
// notification; only the cabinet handles opened here are closed here.
void sysClose(mspack_file *file)
{
    auto *handle = reinterpret_cast<Handle *>(file);
    if (!handle->isTarget)
        handle->ctx->close(handle->hf);
    handle->ctx->release(handle);
}

int sysRead(mspack_file *file, void *buffer, int bytes)
{
    auto *handle = reinterpret_cast<Handle *>(file);
    if (bytes < 0 || handle->isTarget)
        return -1;
    const UINT got = handle->ctx->read(handle->hf, buffer, static_cast<UINT>(bytes));
    if (got == static_cast<UINT>(-1) || got > static_cast<UINT>(bytes))
        return -1;
    return static_cast<int>(got);
}

int sysWrite(mspack_file *file, void *buffer, int bytes)
{
    auto *handle = reinterpret_cast<Handle *>(file);
    if (bytes < 0 || !handle->isTarget)
        return -1;
    const UINT done = handle->ctx->write(handle->hf, buffer, static_cast<UINT>(bytes));
    if (done == static_cast<UINT>(-1) || done > static_cast<UINT>(bytes))
        return -1;
    return static_cast<int>(done);
}

// Whether the cabinet holds a byte at `offset`, read through SEEK_SET.
bool readableAt(const Handle &handle, LONG offset)
{
    uint8_t byte = 0;
    return handle.ctx->seek(handle.hf, offset, CABLIB_SEEK_SET) == offset && handle.ctx->read(handle.hf, &byte, 1) == 1;
}

// The cabinet's length without SEEK_END, which the platform's library never
// asks the client's seek callback for (one that reads from memory may take
// it for SEEK_SET): the length the header states when the file holds that
// much, else the last byte a read reaches, found by halving.  -1 when not
// even the header can be read.
LONG probedLength(const Handle &handle)
{
    uint8_t header[12];
    if (handle.ctx->seek(handle.hf, 0, CABLIB_SEEK_SET) != 0 || handle.ctx->read(handle.hf, header, sizeof header) != sizeof header)
        return -1;
    const uint32_t stated = uint32_t(header[8]) | uint32_t(header[9]) << 8 | uint32_t(header[10]) << 16
        | uint32_t(header[11]) << 24;
    LONG high = stated > 0 && stated <= 0x7FFFFFFFu ? LONG(stated) : 0x7FFFFFFF;
    if (readableAt(handle, high - 1))
        return high;
    LONG low = sizeof header; // known to be there
    while (high - low > 1) {
        const LONG middle = low + (high - low) / 2;
        if (readableAt(handle, middle - 1))
            low = middle;
        else
            high = middle;
    }
    return low;
}

int sysSeek(mspack_file *file, off_t offset, int mode)
{
    auto *handle = reinterpret_cast<Handle *>(file);
    if (handle->isTarget || offset < -0x7FFFFFFF || offset > 0x7FFFFFFF)
        return -1;
    if (mode == MSPACK_SYS_SEEK_END) {
        const LONG length = probedLength(*handle);
        if (length < 0 || offset > 0 || -offset > length)
            return -1;
        return handle->ctx->seek(handle->hf, LONG(length + offset), CABLIB_SEEK_SET) == -1 ? -1 : 0;
    }
    const int origin = mode == MSPACK_SYS_SEEK_CUR ? CABLIB_SEEK_CUR : CABLIB_SEEK_SET;
    return handle->ctx->seek(handle->hf, static_cast<LONG>(offset), origin) == -1 ? -1 : 0;
}

off_t sysTell(mspack_file *file)
{
    auto *handle = reinterpret_cast<Handle *>(file);
    if (handle->isTarget)
        return -1;
    return handle->ctx->seek(handle->hf, 0, CABLIB_SEEK_CUR);
}

void sysMessage(mspack_file *, const char *, ...)
{
    // libmspack's warnings are for a console user; a library stays silent.
}

// mspack_system::free gets no context, so every block starts with the
// context that allocated it; the prefix keeps the block's alignment.
constexpr size_t kAllocPrefix = alignof(std::max_align_t);

void *sysAlloc(mspack_system *self, size_t bytes)
{
    const Context &ctx = ownerOf(self)->context();
    if (bytes > std::numeric_limits<size_t>::max() - kAllocPrefix)
        return nullptr;
    auto *block = static_cast<uint8_t *>(ctx.allocate(bytes + kAllocPrefix));
    if (!block)
        return nullptr;
    const Context *owner = &ctx;
    std::memcpy(block, &owner, sizeof owner);
    return block + kAllocPrefix;
}

void sysFree(void *ptr)
{
    if (!ptr)
        return;
    uint8_t *block = static_cast<uint8_t *>(ptr) - kAllocPrefix;
    const Context *owner = nullptr;
    std::memcpy(&owner, block, sizeof owner);
    owner->release(block);
}

void sysCopy(void *src, void *dst, size_t bytes)
{
    std::memmove(dst, src, bytes);
}

Status fromMspack(int error)
{
    switch (error) {
    case MSPACK_ERR_OK:
        return Status::Ok;
    case MSPACK_ERR_OPEN:
        return Status::CabinetNotFound;
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK:
        return Status::Truncated;
    case MSPACK_ERR_WRITE:
        return Status::TargetFile;
    case MSPACK_ERR_NOMEMORY:
        return Status::AllocFail;
    case MSPACK_ERR_SIGNATURE:
        return Status::NotACabinet;
    case MSPACK_ERR_CHECKSUM:
        return Status::Checksum;
    case MSPACK_ERR_DECRUNCH:
        return Status::DecompressFail;
    default:
        return Status::Corrupt;
    }
}

} // namespace

MspackExtractor::MspackExtractor(const Context &ctx, const char *cabinetPath) : m_ctx(ctx), m_path(cabinetPath)
{
}

MspackExtractor::~MspackExtractor()
{
    ActiveScope scope(this);
    if (m_decompressor) {
        if (m_cabinet)
            m_decompressor->close(m_decompressor, m_cabinet);
        mspack_destroy_cab_decompressor(m_decompressor);
    }
    m_ctx.release(m_system);
}

bool MspackExtractor::handles(uint16_t compression)
{
    const unsigned type = compression & tcompMASK_TYPE;
    return type == tcompTYPE_LZX || type == tcompTYPE_QUANTUM;
}

Status MspackExtractor::open()
{
    if (m_cabinet)
        return Status::Ok;
    ActiveScope scope(this);
    int selftest = 0;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK)
        return Status::DecompressFail;
    if (!m_system) {
        m_system = static_cast<System *>(m_ctx.allocate(sizeof(System)));
        if (!m_system)
            return Status::AllocFail;
        m_system->base = mspack_system{sysOpen, sysClose, sysRead, sysWrite, sysSeek, sysTell, sysMessage,
                                       sysAlloc, sysFree, sysCopy, nullptr};
    }
    if (!m_decompressor) {
        m_decompressor = mspack_create_cab_decompressor(&m_system->base);
        if (!m_decompressor)
            return Status::AllocFail;
    }
    m_cabinet = m_decompressor->open(m_decompressor, m_path);
    if (!m_cabinet) {
        const Status status = fromMspack(m_decompressor->last_error(m_decompressor));
        return status == Status::Ok ? Status::Corrupt : status;
    }
    m_cursor = m_cabinet->files;
    return Status::Ok;
}

// libmspack keeps the files in the cabinet's order, so the search starts
// where the last one was found and wraps around once; a file is known by its
// folder, offset and length.
mscabd_file *MspackExtractor::find(const File &file, uint16_t folderIndex)
{
    mscabd_folder *folder = m_cabinet->folders;
    for (unsigned i = 0; folder && i < folderIndex; ++i)
        folder = folder->next;
    if (!folder)
        return nullptr;
    auto matches = [&](mscabd_file *f) {
        return f->folder == folder && f->offset == file.folderOffset && f->length == file.size;
    };
    for (mscabd_file *f = m_cursor; f; f = f->next) {
        if (matches(f))
            return m_cursor = f;
    }
    for (mscabd_file *f = m_cabinet->files; f && f != m_cursor; f = f->next) {
        if (matches(f))
            return m_cursor = f;
    }
    return nullptr;
}

Status MspackExtractor::extract(const File &file, uint16_t folderIndex, INT_PTR hf)
{
    Status status = open();
    if (status != Status::Ok)
        return status;
    mscabd_file *found = find(file, folderIndex);
    if (!found)
        return Status::Corrupt;
    m_target = hf;
    ActiveScope scope(this);
    const int rc = m_decompressor->extract(m_decompressor, found, const_cast<char *>(kTargetName));
    m_target = 0;
    // The directory was checked before, so a format error now lies in the
    // compressed data itself.
    if (rc == MSPACK_ERR_DATAFORMAT)
        return Status::DecompressFail;
    return fromMspack(rc);
}

} // namespace fdi
