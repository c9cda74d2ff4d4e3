#include "fdi_folder.h"

#include <bit>
#include <cstring>

namespace fdi {

FolderDecoder::FolderDecoder(const Context &ctx, Input &in, uint8_t dataReserve, bool lastFolderContinues)
    : m_ctx(ctx), m_in(in), m_dataReserve(dataReserve), m_lastFolderContinues(lastFolderContinues),
      m_staging(ctx, kStaging), m_compressed(ctx, kMaxBlockInput)
{
}

bool FolderDecoder::handles(uint16_t compression)
{
    const unsigned type = compression & tcompMASK_TYPE;
    return type == tcompTYPE_NONE || type == tcompTYPE_MSZIP;
}

Status FolderDecoder::start(const Folder &folder, bool isLastFolder)
{
    if (!handles(folder.compression))
        return Status::BadCompressionType;
    if ((folder.compression & tcompMASK_TYPE) == tcompTYPE_MSZIP && !m_inflater)
        m_inflater.emplace(m_ctx);
    if (!m_in.seek(folder.dataOffset))
        return Status::Truncated;
    m_folder = &folder;
    m_isLastFolder = isLastFolder;
    m_blocksLeft = folder.blockCount;
    m_fill = 0;
    m_position = 0;
    return Status::Ok;
}

Status FolderDecoder::produce(const uint8_t *&data, size_t &size)
{
    uint8_t *buf = m_staging.data();
    if (m_fill + kMaxBlockOutput > kStaging) {
        const size_t keep = m_fill < kHistory ? m_fill : kHistory;
        std::memmove(buf, buf + m_fill - keep, keep);
        m_fill = keep;
    }
    const size_t first = m_fill;
    while (m_blocksLeft > 0 && m_fill + kMaxBlockOutput <= kStaging) {
        uint32_t produced = 0;
        const Status status = decodeBlock(buf + m_fill, produced);
        if (status != Status::Ok)
            return status;
        m_fill += produced;
        --m_blocksLeft;
    }
    data = buf + first;
    size = m_fill - first;
    m_position += static_cast<uint32_t>(size);
    return Status::Ok;
}

Status FolderDecoder::decodeBlock(uint8_t *out, uint32_t &outSize)
{
    uint8_t header[cfdata_SIZEOF + 255];
    const size_t headerSize = cfdata_SIZEOF + m_dataReserve;
    if (!m_in.read(header, headerSize))
        return Status::Truncated;
    const uint32_t stored = readU32(header + cfdata_CheckSum);
    const uint32_t inSize = readU16(header + cfdata_CompressedSize);
    outSize = readU16(header + cfdata_UncompressedSize);
    if (outSize == 0) {
        // An empty output marks the first part of a block that goes on in
        // the next cabinet; anywhere else it is damage.
        const bool split = m_lastFolderContinues && m_isLastFolder && m_blocksLeft == 1;
        return split ? Status::WrongCabinet : Status::Corrupt;
    }
    if (outSize > kMaxBlockOutput || inSize > kMaxBlockInput)
        return Status::Corrupt;

    const bool isStored = (m_folder->compression & tcompMASK_TYPE) == tcompTYPE_NONE;
    if (isStored && inSize != outSize)
        return Status::Corrupt;
    uint8_t *in = isStored ? out : m_compressed.data();
    if (!m_in.read(in, inSize))
        return Status::Truncated;

    // A checksum of 0 means none was written.  The sum covers the data, then
    // the two size fields; writers differ on whether the data reserve is
    // included, so both forms are accepted.
    if (stored != 0) {
        const uint32_t dataSum = checksum(in, inSize, 0);
        const uint8_t *sizes = header + cfdata_CompressedSize;
        if (checksum(sizes, 4, dataSum) != stored && checksum(sizes, 4 + m_dataReserve, dataSum) != stored)
            return Status::Checksum;
    }
    if (isStored)
        return Status::Ok;
    // Each MSZIP block may refer back into the previous 32 KB of the folder's
    // output, which sits just before out in the staging buffer.
    return m_inflater->inflate(in, inSize, out, outSize, m_staging.data(), static_cast<size_t>(out - m_staging.data()));
}

} // namespace fdi
