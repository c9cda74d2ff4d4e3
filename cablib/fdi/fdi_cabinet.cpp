#include "cablib/fdi/fdi_cabinet.h"

namespace fdi {

namespace {

Status readName(Input &in, char *dst)
{
    size_t length = 0;
    switch (in.readString(dst, kMaxName, length)) {
    case Input::StringResult::Ok:
        return Status::Ok;
    case Input::StringResult::Truncated:
        return Status::Truncated;
    case Input::StringResult::TooLong:
        break;
    }
    return Status::Corrupt;
}

} // namespace

Status readHeader(Input &in, HeaderInfo &header)
{
    uint8_t buf[cfhead_SIZEOF];
    if (!in.read(buf, sizeof buf))
        return Status::NotACabinet;
    if (buf[0] != 'M' || buf[1] != 'S' || buf[2] != 'C' || buf[3] != 'F')
        return Status::NotACabinet;
    header.cabinetSize = readU32(buf + cfhead_CabinetSize);
    header.filesOffset = readU32(buf + cfhead_FileOffset);
    header.versionMinor = buf[cfhead_MinorVersion];
    header.versionMajor = buf[cfhead_MajorVersion];
    header.folderCount = readU16(buf + cfhead_NumFolders);
    header.fileCount = readU16(buf + cfhead_NumFiles);
    header.flags = readU16(buf + cfhead_Flags);
    header.setID = readU16(buf + cfhead_SetID);
    header.cabinetIndex = readU16(buf + cfhead_CabinetIndex);
    // Every published cabinet is version 1.3; a different major version
    // means a layout we do not know.  Minor versions only ever differed in
    // what writers put in reserved fields, so they are accepted.
    if (header.versionMajor != 1)
        return Status::UnknownVersion;
    return Status::Ok;
}

Cabinet::Cabinet(const Context &ctx)
    : folders(CallerAllocator<Folder>(&ctx)), files(CallerAllocator<File>(&ctx)), names(CallerAllocator<char>(&ctx))
{
}

Status Cabinet::read(Input &in)
{
    Status status = readHeader(in, header);
    if (status != Status::Ok)
        return status;
    if ((status = readReserveSizes(in)) != Status::Ok)
        return status;
    if ((status = readCabinetNames(in)) != Status::Ok)
        return status;
    if ((status = readFolders(in)) != Status::Ok)
        return status;
    if ((status = checkFolderData(in)) != Status::Ok)
        return status;
    return readFiles(in);
}

Status Cabinet::readReserveSizes(Input &in)
{
    if (!(header.flags & cfheadRESERVE_PRESENT))
        return Status::Ok;
    uint8_t buf[cfheadext_SIZEOF];
    if (!in.read(buf, sizeof buf))
        return Status::Truncated;
    headerReserve = readU16(buf + cfheadext_HeaderReserved);
    folderReserve = buf[cfheadext_FolderReserved];
    dataReserve = buf[cfheadext_DataReserved];
    if (headerReserve > kMaxHeaderReserve)
        return Status::Corrupt;
    return in.skip(headerReserve) ? Status::Ok : Status::Truncated;
}

Status Cabinet::readCabinetNames(Input &in)
{
    Status status = Status::Ok;
    if (header.flags & cfheadPREV_CABINET) {
        if ((status = readName(in, previousCabinet)) != Status::Ok)
            return status;
        if ((status = readName(in, previousDisk)) != Status::Ok)
            return status;
    }
    if (header.flags & cfheadNEXT_CABINET) {
        if ((status = readName(in, nextCabinet)) != Status::Ok)
            return status;
        status = readName(in, nextDisk);
    }
    return status;
}

Status Cabinet::readFolders(Input &in)
{
    // Each record is read before it is stored, so the count alone never
    // decides how much memory is taken.
    for (unsigned i = 0; i < header.folderCount; ++i) {
        uint8_t buf[cffold_SIZEOF];
        if (!in.read(buf, sizeof buf) || !in.skip(folderReserve))
            return Status::Truncated;
        Folder folder;
        folder.dataOffset = readU32(buf + cffold_DataOffset);
        folder.blockCount = readU16(buf + cffold_NumBlocks);
        folder.compression = readU16(buf + cffold_CompType);
        folders.push_back(folder);
    }
    return Status::Ok;
}

// Each CFDATA block takes at least its header in the cabinet, so a folder
// that counts more blocks than its data could hold claims output it cannot
// have.  Refusing it here keeps a cabinet of a few bytes from announcing
// files of gigabytes, which its handler would start writing before the
// missing blocks came to light.
Status Cabinet::checkFolderData(Input &in) const
{
    const uint64_t blockHeader = cfdata_SIZEOF + uint64_t{dataReserve};
    for (const Folder &folder : folders) {
        if (folder.blockCount == 0)
            continue;
        const uint64_t end = uint64_t{folder.dataOffset} + uint64_t{folder.blockCount} * blockHeader;
        // Where the headers alone would end: the file must hold that much,
        // as the header's own length says and a read there shows.
        if (end > header.cabinetSize || !in.holds(static_cast<uint32_t>(end)))
            return Status::Corrupt;
    }
    return Status::Ok;
}

Status Cabinet::readFiles(Input &in)
{
    if (header.fileCount > 0 && !in.seek(header.filesOffset))
        return Status::Truncated;
    char name[kMaxName];
    for (unsigned i = 0; i < header.fileCount; ++i) {
        uint8_t buf[cffile_SIZEOF];
        if (!in.read(buf, sizeof buf))
            return Status::Truncated;
        File file;
        file.size = readU32(buf + cffile_UncompressedSize);
        file.folderOffset = readU32(buf + cffile_FolderOffset);
        file.folderIndex = readU16(buf + cffile_FolderIndex);
        file.date = readU16(buf + cffile_Date);
        file.time = readU16(buf + cffile_Time);
        file.attribs = readU16(buf + cffile_Attribs);
        size_t length = 0;
        switch (in.readString(name, kMaxName, length)) {
        case Input::StringResult::Ok:
            break;
        case Input::StringResult::Truncated:
            return Status::Truncated;
        case Input::StringResult::TooLong:
            return Status::Corrupt;
        }
        const Status status = checkFile(file);
        if (status != Status::Ok)
            return status;
        file.nameOffset = static_cast<uint32_t>(names.size());
        names.insert(names.end(), name, name + length + 1);
        files.push_back(file);
    }
    return Status::Ok;
}

uint16_t Cabinet::folderOf(const File &file) const
{
    if (file.continuedFromPrevious())
        return 0;
    if (file.continuedToNext())
        return static_cast<uint16_t>(folders.size() - 1);
    return file.folderIndex;
}

Status Cabinet::checkFile(const File &file) const
{
    if (folders.empty())
        return Status::Corrupt;
    // Handlers receive the size as a signed LONG.  No writer can place a file
    // of 2 GB or more in a cabinet set, so such a size is damage, whatever
    // folder the file claims.
    if (file.size > 0x7FFFFFFFu)
        return Status::Corrupt;
    // A file may only continue into a neighbour the header names; otherwise
    // the special folder index would exempt any record from the checks below.
    const bool fromPrevious = file.continuedFromPrevious();
    const bool toNext = file.continuedToNext() || file.folderIndex == ifoldCONTINUED_PREV_AND_NEXT;
    if (fromPrevious && !(header.flags & cfheadPREV_CABINET))
        return Status::Corrupt;
    if (toNext && !(header.flags & cfheadNEXT_CABINET))
        return Status::Corrupt;
    if (fromPrevious || toNext)
        return Status::Ok; // part of the data lies in another cabinet
    if (file.folderIndex >= folders.size())
        return Status::Corrupt;
    // A folder cannot produce more than 32 KB per block, so a file that ends
    // beyond that is damage, found here before anything is announced.
    const uint32_t limit = folders[file.folderIndex].blockCount * kMaxBlockOutput;
    if (file.size > limit || file.folderOffset > limit - file.size)
        return Status::Corrupt;
    return Status::Ok;
}

} // namespace fdi
