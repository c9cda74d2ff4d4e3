/*
 * fuzz_fdi.cpp - FDI over a cabinet in memory, through the callbacks.
 *
 * The handler skips some files and takes others, as the component does when
 * names are refused.  Whatever the bytes, the library may only use handles
 * that are open, write only to targets it was given and never more than the
 * size it announced, hand over strings that end within their buffers and a
 * size that is not negative, and leave nothing open or allocated.
 */
#include "fuzzcheck.h"
#include "memfs.h"

#include <set>

using namespace fuzzsupport;

namespace {

struct Pass {
    MemFs fs;
    std::map<INT_PTR, LONG> announced; // open targets and their sizes
    std::set<INT_PTR> targets;
    int copies = 0;
    uint8_t skipMask = 0;
};

INT_PTR DIAMONDAPI notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n)
{
    auto *pass = static_cast<Pass *>(n->pv);
    FUZZ_CHECK(endsWithin(n->psz1, CB_MAX_FILENAME));
    FUZZ_CHECK(endsWithin(n->psz2, CB_MAX_CABINET_NAME));
    FUZZ_CHECK(endsWithin(n->psz3, CB_MAX_CAB_PATH));
    switch (type) {
    case fdintCOPY_FILE: {
        FUZZ_CHECK(n->cb >= 0);
        FUZZ_CHECK(n->psz1 != nullptr);
        const int index = pass->copies++;
        if (pass->skipMask & (1u << (index % 8)))
            return 0;
        const std::string name = "target" + std::to_string(index);
        const INT_PTR hf = pass->fs.openFile(name.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY);
        pass->announced[hf] = n->cb;
        pass->targets.insert(hf);
        return hf;
    }
    case fdintCLOSE_FILE_INFO: {
        const auto found = pass->announced.find(n->hf);
        FUZZ_CHECK(found != pass->announced.end());
        // A completed file is exactly as long as announced.
        FUZZ_CHECK(static_cast<LONG>(pass->fs.handle(n->hf).file->size()) == found->second);
        pass->announced.erase(found);
        pass->fs.close(n->hf);
        return TRUE;
    }
    default:
        return 0;
    }
}

Pass *g_pass = nullptr;

UINT DIAMONDAPI checkedWrite(INT_PTR hf, void *buffer, UINT cb)
{
    Pass &pass = *g_pass;
    FUZZ_CHECK(pass.targets.count(hf) == 1); // only targets are written
    const UINT done = pass.fs.write(hf, buffer, cb);
    const auto found = pass.announced.find(hf);
    FUZZ_CHECK(found != pass.announced.end());
    FUZZ_CHECK(pass.fs.handle(hf).file->size() <= static_cast<size_t>(found->second));
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Pass pass;
    g_pass = &pass;
    currentFs() = &pass.fs;
    // The last byte chooses which files the handler skips, so that skipping
    // and taking files in every order is tried.
    pass.skipMask = size > 0 ? data[size - 1] : 0;
    pass.fs.files["in.cab"] = std::make_shared<Bytes>(data, data + size);

    ERF erf{};
    HFDI hfdi = FDICreate(fdicb::alloc, fdicb::free, fdicb::open, fdicb::read, checkedWrite, fdicb::close,
                          fdicb::seek, cpu80386, &erf);
    FUZZ_CHECK(hfdi != nullptr);
    const INT_PTR probe = pass.fs.openFile("in.cab", _O_RDONLY);
    FDICABINETINFO info{};
    const BOOL isCabinet = FDIIsCabinet(hfdi, probe, &info);
    pass.fs.close(probe);
    char cabinet[] = "in.cab";
    char path[] = "";
    const BOOL copied = FDICopy(hfdi, cabinet, path, 0, notify, nullptr, &pass);
    if (copied)
        FUZZ_CHECK(isCabinet);
    if (!copied)
        FUZZ_CHECK(erf.fError);
    FUZZ_CHECK(FDIDestroy(hfdi));
    // Targets whose copy failed were closed by the library, and nothing else
    // was left open.
    FUZZ_CHECK(pass.fs.open.empty());
    FUZZ_CHECK(pass.fs.allocations == 0);
    currentFs() = nullptr;
    g_pass = nullptr;
    return 0;
}
