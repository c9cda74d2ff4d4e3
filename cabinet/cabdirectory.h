#pragma once
// A cabinet's own directory, read from its header records beside what the
// cabinet module reports: the set it belongs to, its folders' compression
// and each file's attributes and folder, which a listing shows and the
// module's notifications do not carry that far.  Nothing is decompressed.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct CabinetDirectory
{
    struct Folder
    {
        uint16_t compression = 0; // the record's typeCompress
        uint16_t dataBlocks = 0;
    };
    struct File
    {
        QString name;
        uint32_t size = 0;
        uint16_t attributes = 0;
        uint16_t folder = 0; // as stored: an index, or one of the continued markers
    };
    static constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
    static constexpr uint16_t kContinuedToNext = 0xFFFE;
    static constexpr uint16_t kContinuedBothWays = 0xFFFF;

    uint32_t cabinetSize = 0; // as the header states it
    uint16_t setId = 0;
    uint16_t index = 0; // of this cabinet in its set, from 0
    bool hasPrevious = false;
    bool hasNext = false;
    QList<Folder> folders;
    QList<File> files;

    // The folder of this cabinet that holds the file's data (a file
    // continued from the previous cabinet goes on in the first folder, one
    // continued to the next in the last); -1 when there is none.
    int folderOf(const File &file) const;
    // The compression as the command line names it: "none", "mszip",
    // "quantum", "lzx:15" ... "lzx:21", or "unknown (0xNNNN)".
    static QString methodName(uint16_t compression);
    // The attribute bits by name, lowest first: "readonly", "hidden",
    // "system", "archive", "execute", "utf8-name", any other as "0xNN".
    static QStringList attributeNames(uint16_t attributes);
};

// The directory of the cabinet at `path`, or nothing with the reason in
// `problem` when its header records are not a cabinet's or run past its end.
std::optional<CabinetDirectory> readCabinetDirectory(const QString &path, QString *problem = nullptr);
