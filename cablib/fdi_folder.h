/*
 * fdi_folder.h - streams the output of one stored or MSZIP folder, block by
 * block, with every CFDATA block's size and checksum checked.
 */
#ifndef QUILLBOX_FDI_FOLDER_H
#define QUILLBOX_FDI_FOLDER_H

#include "fdi_cabinet.h"
#include "fdi_inflate.h"

#include <optional>

namespace fdi {

class FolderDecoder {
public:
    // lastFolderContinues: the cabinet's last folder goes on in the next
    // cabinet, so its last block may be the first part of a split block.
    FolderDecoder(const Context &ctx, Input &in, uint8_t dataReserve, bool lastFolderContinues);
    FolderDecoder(const FolderDecoder &) = delete;
    FolderDecoder &operator=(const FolderDecoder &) = delete;

    static bool handles(uint16_t compression);

    // Restarts at the first block of a folder.
    Status start(const Folder &folder, bool isLastFolder);

    // Decodes the next blocks (up to the staging size) and hands out their
    // output, valid until the next call.  An empty span means the folder has
    // no more blocks.
    Status produce(const uint8_t *&data, size_t &size);

    // Uncompressed offset, within the folder, of the first byte that the next
    // produce() hands out.
    uint32_t position() const { return m_position; }
    const Folder *folder() const { return m_folder; }

private:
    Status decodeBlock(uint8_t *out, uint32_t &outSize);

    // 32 KB of history for MSZIP's back references, then room for several
    // blocks so that each write to the caller covers up to 256 KB.
    static constexpr size_t kHistory = 32768;
    static constexpr size_t kStaging = kHistory + 8 * 32768;

    const Context &m_ctx;
    Input &m_in;
    uint8_t m_dataReserve;
    bool m_lastFolderContinues;
    Buffer m_staging;
    Buffer m_compressed;
    std::optional<MsZipInflater> m_inflater;
    const Folder *m_folder = nullptr;
    bool m_isLastFolder = false;
    uint32_t m_blocksLeft = 0;
    size_t m_fill = 0;
    uint32_t m_position = 0;
};

} // namespace fdi

#endif
