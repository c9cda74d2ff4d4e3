#pragma once
// Names as a cabinet stores them: bytes in Windows-1252 unless the file's
// attributes carry the UTF-8 flag, with "\" (or "/") between folders.
#include <QByteArray>
#include <QString>

#include <cstdint>

class StoredName
{
public:
    static constexpr uint16_t kUtf8Attribute = 0x80;

    // The text of a stored name.
    static QString decode(const char *bytes, uint16_t attributes);

    // The bytes to store for `name`: Windows-1252 when the code page can hold
    // every character (what the mail client reads), else UTF-8, for which the
    // file's attributes must carry kUtf8Attribute.
    struct Encoded
    {
        QByteArray bytes;
        bool utf8 = false;
    };
    static Encoded encode(const QString &name);

    // Why a stored name may not be written under a target folder.
    enum class Refusal { None, Absolute, DriveLetter, LeavesTarget, NoFileName };

    // The stored name as a relative path with "/" separators and "." and ".."
    // steps resolved, or Refusal when it would not name a file inside the
    // target folder.
    static Refusal relativePath(const QString &name, QString &path);

    // A sentence for the user.
    static QString describe(Refusal refusal);

    // The relative path with every control character (CR, LF, ESC, 0x01 ...),
    // none of which Windows can store in a name, written as "_".
    static QString withoutControlCharacters(const QString &path);

    // A stored name as a message shows it: quoted, its control characters as
    // visible symbols, a very long name shortened in the middle; an empty
    // name as the words "an empty name".
    static QString forDisplay(const QString &name);
};
