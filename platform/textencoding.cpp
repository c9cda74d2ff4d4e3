/*
 * Turns file bytes into text and back while keeping the file's own encoding. decodeText() tries
 * byte-order marks, then ASCII, then UTF-8, and falls back to Windows-1252. Its result carries the
 * encoding and any odd UTF-16 byte, which encodeText() needs to rebuild the file. After an edit,
 * encodingForWrite() comes between the two and moves to a wider encoding if the text has outgrown
 * the current one.
 */
#include "platform/textencoding.h"

#include "platform/codepage1252.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>

namespace platform {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LEBom[] = "\xFF\xFE";

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Decodes as UTF-8 when the bytes are valid UTF-8.  A byte-order mark inside
// the text is kept as a character so that nothing is dropped.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeUtf16LE(QByteArrayView bytes)
{
    // Halving rounds down, so 5 bytes give 2 code units and the caller keeps the fifth. Units are
    // copied unchecked, which lets unpaired surrogates survive a round trip.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
    return text;
}

QByteArray encodeUtf16LE(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

} // namespace

DecodedText decodeText(const QByteArray &bytes)
{
    DecodedText decoded;
    if (bytes.startsWith(kUtf16LEBom)) {
        const QByteArrayView body = QByteArrayView(bytes).sliced(2);
        decoded.encoding = TextEncoding::Utf16LE;
        decoded.text = decodeUtf16LE(body);
        if (body.size() % 2 != 0)
            decoded.oddTail = QByteArray(1, body.back());
        return decoded;
    }
    // If the bytes after the mark are not valid UTF-8, the text written by this attempt is
    // overwritten further down.
    if (bytes.startsWith(kUtf8Bom) && decodeUtf8(QByteArrayView(bytes).sliced(3), decoded.text)) {
        decoded.encoding = TextEncoding::Utf8WithBom;
        return decoded;
    }
    // ASCII is also valid UTF-8, so this test must come first. Empty input ends here too.
    if (isAscii(bytes)) {
        decoded.text = QString::fromLatin1(bytes);
        decoded.encoding = TextEncoding::Ascii;
        return decoded;
    }
    if (decodeUtf8(bytes, decoded.text)) {
        decoded.encoding = TextEncoding::Utf8;
        return decoded;
    }
    // The byte E9 followed by a space is invalid UTF-8 and lands here, while C3 A9 was already
    // taken as UTF-8 "é".
    decoded.text = codepage1252::decode(bytes);
    decoded.encoding = TextEncoding::Windows1252;
    return decoded;
}

TextEncoding encodingForWrite(TextEncoding current, const QString &text, TextEncoding preferred8Bit)
{
    switch (current) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
    case TextEncoding::Utf16LE:
        return current;
    case TextEncoding::Windows1252:
        // Stays Windows-1252 even if the text is now plain ASCII; a Greek alpha forces UTF-8.
        return codepage1252::canEncode(text) ? current : TextEncoding::Utf8;
    case TextEncoding::Ascii:
        break;
    }
    if (isAscii(text))
        return TextEncoding::Ascii;
    // An ASCII file that gains "é" becomes Windows-1252 only if the caller prefers that, otherwise
    // UTF-8.
    if (preferred8Bit == TextEncoding::Windows1252 && codepage1252::canEncode(text))
        return TextEncoding::Windows1252;
    return TextEncoding::Utf8;
}

QByteArray encodeText(const QString &text, TextEncoding encoding, const QByteArray &oddTail)
{
    switch (encoding) {
    case TextEncoding::Ascii:
    // Both share one encoder because Windows-1252 matches ASCII below 0x80.
    case TextEncoding::Windows1252:
        return codepage1252::encode(text);
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithBom:
        return QByteArray(kUtf8Bom) + text.toUtf8();
    case TextEncoding::Utf16LE:
        return QByteArray(kUtf16LEBom) + encodeUtf16LE(text) + oddTail;
    }
    return {};
}

} // namespace platform
