#pragma once
// How the INI files and the registry store are decoded and encoded.  Files
// written by the mail client on Windows are in the ANSI code page (1252);
// files written on Linux are usually UTF-8; a few tools write UTF-16LE with a
// byte-order mark.  Decoding is lossless for each kind, so text that is
// decoded and encoded again in the same encoding gives back its bytes.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

enum class TextEncoding {
    Ascii,       // nothing beyond 7 bits yet: free to become 1252 or UTF-8
    Utf8,
    Utf8WithBom,
    Windows1252, // 8-bit text that is not valid UTF-8
    Utf16LE,     // with its byte-order mark
};

struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::Ascii;
    QByteArray oddTail; // a UTF-16 file's stray last byte, kept as it was
};

DecodedText decodeText(const QByteArray &bytes);

// The encoding to write `text` in when the file was `current`: the first of
// the file's own, `preferred8Bit` (for a file that was ASCII or new), UTF-8,
// UTF-8 with a byte-order mark and UTF-16LE under which the written file
// decodes to exactly `text` again, so a write never changes how anything else
// in the file reads (see textencoding.cpp).
TextEncoding encodingForWrite(TextEncoding current, const QString &text, TextEncoding preferred8Bit);

QByteArray encodeText(const QString &text, TextEncoding encoding, const QByteArray &oddTail = {});

// True when `text` written in `encoding` reads back as itself: ASCII holds
// 7-bit text only, Windows-1252 its own characters, the Unicode forms any.
bool canHold(TextEncoding encoding, QStringView text);

// The name a message gives the encoding: "ASCII", "windows-1252", "UTF-8".
QString encodingName(TextEncoding encoding);

} // namespace platform
