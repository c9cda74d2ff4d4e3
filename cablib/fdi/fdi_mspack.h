/*
 * fdi_mspack.h - LZX and Quantum folders through libmspack.
 *
 * libmspack's public interface decodes these only at cabinet level, so it is
 * given a file system of its own (mspack_system) whose reads go through the
 * caller's open, read, seek and close callbacks and whose one output file is
 * the handle the caller returned for the file being extracted.
 */
#ifndef QUILLBOX_FDI_MSPACK_H
#define QUILLBOX_FDI_MSPACK_H

#include "cablib/fdi/fdi_cabinet.h"

struct mscab_decompressor;
struct mscabd_cabinet;
struct mscabd_file;

namespace fdi {

class MspackExtractor {
public:
    MspackExtractor(const Context &ctx, const char *cabinetPath);
    ~MspackExtractor();
    MspackExtractor(const MspackExtractor &) = delete;
    MspackExtractor &operator=(const MspackExtractor &) = delete;

    static bool handles(uint16_t compression);

    // Writes one file of an LZX or Quantum folder to hf.
    Status extract(const File &file, uint16_t folderIndex, INT_PTR hf);

    // What the libmspack file system needs; public for its C callbacks.
    struct System;
    const Context &context() const { return m_ctx; }
    INT_PTR target() const { return m_target; }

private:
    Status open();
    mscabd_file *find(const File &file, uint16_t folderIndex);

    const Context &m_ctx;
    const char *m_path;
    System *m_system = nullptr;
    mscab_decompressor *m_decompressor = nullptr;
    mscabd_cabinet *m_cabinet = nullptr;
    mscabd_file *m_cursor = nullptr;
    INT_PTR m_target = 0;
};

} // namespace fdi

#endif
