#pragma once
// Windows code page 1252 ("Western European", the ANSI code page of the
// systems the mail client ran on).  Qt 6 has no codec for it, and the mail
// client's INI files and cabinet names are stored in it.
//
// The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) decode to the C1 control characters of the same number, as Windows
// itself does, so decode() followed by encode() gives back every byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform::codepage1252 {

// Every byte sequence decodes; nothing is rejected.
QString decode(QByteArrayView bytes);

// Characters outside the code page become '?' (one per character, not per
// UTF-16 unit), as the Windows conversion without best fit does.
QByteArray encode(QStringView text);

// True when encode() would not have to replace anything.
bool canEncode(QStringView text);

} // namespace platform::codepage1252
