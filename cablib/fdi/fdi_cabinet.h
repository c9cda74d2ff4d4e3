/*
 * fdi_cabinet.h - the directory of one cabinet: header, folders and files,
 * checked before any file is announced to the caller.
 */
#ifndef QUILLBOX_FDI_CABINET_H
#define QUILLBOX_FDI_CABINET_H

#include "cablib/fdi/fdi_context.h"
#include "cablib/fdi/fdi_format.h"
#include "cablib/fdi/fdi_input.h"

#include <vector>

namespace fdi {

struct HeaderInfo {
    uint32_t cabinetSize = 0;
    uint32_t filesOffset = 0;
    uint8_t versionMinor = 0;
    uint8_t versionMajor = 0;
    uint16_t folderCount = 0;
    uint16_t fileCount = 0;
    uint16_t flags = 0;
    uint16_t setID = 0;
    uint16_t cabinetIndex = 0;
};

// Decodes the fixed header; NotACabinet for a wrong signature or a short
// read, UnknownVersion for a major version other than 1.
Status readHeader(Input &in, HeaderInfo &header);

struct Folder {
    uint32_t dataOffset = 0;
    uint16_t blockCount = 0;
    uint16_t compression = 0;
};

struct File {
    uint32_t size = 0;
    uint32_t folderOffset = 0;
    uint16_t folderIndex = 0; // as stored, special values included
    uint16_t date = 0;
    uint16_t time = 0;
    uint16_t attribs = 0;
    uint32_t nameOffset = 0; // into Cabinet::names

    bool continuedFromPrevious() const
    {
        return folderIndex == ifoldCONTINUED_FROM_PREV || folderIndex == ifoldCONTINUED_PREV_AND_NEXT;
    }
    bool continuedToNext() const { return folderIndex == ifoldCONTINUED_TO_NEXT; }
};

class Cabinet {
public:
    explicit Cabinet(const Context &ctx);

    // Reads and checks the whole directory.  Every count, offset and length
    // is checked against what was read, so that nothing later can index out
    // of range or read past a folder's data.
    Status read(Input &in);

    // The folder that holds a file's data in this cabinet.
    uint16_t folderOf(const File &file) const;
    char *nameOf(const File &file) { return names.data() + file.nameOffset; }

    HeaderInfo header;
    uint16_t headerReserve = 0;
    uint8_t folderReserve = 0;
    uint8_t dataReserve = 0;
    char previousCabinet[kMaxName] = {};
    char previousDisk[kMaxName] = {};
    char nextCabinet[kMaxName] = {};
    char nextDisk[kMaxName] = {};
    std::vector<Folder, CallerAllocator<Folder>> folders;
    std::vector<File, CallerAllocator<File>> files;
    std::vector<char, CallerAllocator<char>> names;

private:
    Status readReserveSizes(Input &in);
    Status readCabinetNames(Input &in);
    Status readFolders(Input &in);
    Status checkFolderData(Input &in) const;
    Status readFiles(Input &in);
    Status checkFile(const File &file) const;
};

} // namespace fdi

#endif
