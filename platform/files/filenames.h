#pragma once
// File names as the system holds them.  A Linux file name is bytes, and a
// package copied from Windows media often has a name in the Windows code page
// ("Noël.imf" with the "ë" as the single byte 0xEB), which is no valid UTF-8.
// Qt's own conversion turns such bytes into U+FFFD, after which the name
// names no file.  These functions keep every byte instead: valid UTF-8 is
// decoded as text, and each byte that is not part of it becomes the lone
// surrogate U+DC80 + (byte - 0x80), the scheme Python calls
// "surrogateescape".  No valid UTF-8 decodes to a lone surrogate, so encoding
// gives back exactly the bytes that were decoded.
//
// Every path that reaches the file system through the platform layer or the
// cabinet component is encoded here; Qt's file classes see only names that
// are valid UTF-8 (hasForeignBytes says which are not).
#include <QByteArray>
#include <QStringList>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

QString decodeFileName(QByteArrayView bytes);
QByteArray encodeFileName(QStringView name);

// True when `name` holds bytes that are no UTF-8, so that only the functions
// above, not Qt's file classes, reach the file it names.
bool hasForeignBytes(QStringView name);

// The name for a message: each byte that is no UTF-8 as "\xEB".
QString displayFileName(QStringView name);

// `path` made absolute against the current directory and cleaned, as text
// alone, so that the bytes of every name in it stay as they are.
QString absoluteFileName(const QString &path);

// The program's arguments, each decoded as above.
QStringList decodeArguments(int argc, char **argv);

} // namespace platform
