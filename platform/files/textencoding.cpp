#include "platform/files/textencoding.h"

#include "platform/files/codepage1252.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <vector>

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
// the text is kept as a character so that nothing is dropped.  Stateless, so
// that a sequence cut off at the end (a Windows-1252 file ending in "é") is
// an error rather than bytes held back for a next call that never comes.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeUtf16LE(QByteArrayView bytes)
{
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
    if (bytes.startsWith(kUtf8Bom) && decodeUtf8(QByteArrayView(bytes).sliced(3), decoded.text)) {
        decoded.encoding = TextEncoding::Utf8WithBom;
        return decoded;
    }
    if (isAscii(bytes)) {
        decoded.text = QString::fromLatin1(bytes);
        decoded.encoding = TextEncoding::Ascii;
        return decoded;
    }
    if (decodeUtf8(bytes, decoded.text)) {
        decoded.encoding = TextEncoding::Utf8;
        return decoded;
    }
    decoded.text = codepage1252::decode(bytes);
    decoded.encoding = TextEncoding::Windows1252;
    return decoded;
}

// The file is decoded as a whole the next time it is read, so the encoding
// chosen for a write decides how every value in it reads.  Bytes that mean
// one thing in Windows-1252 may form valid UTF-8 that means another ("Ã©" is
// C3 A9, which is also UTF-8 for "é"): an ASCII file given such a value, or a
// 1252 file losing the only byte that kept it from being valid UTF-8, would
// change the meaning of values nobody wrote.  So an encoding is taken only
// when the new file decodes to exactly the text that was written.  The
// candidates, in order:
//   - the file's own encoding, so a file keeps its bytes wherever it can;
//   - for a file without 8-bit text yet, `preferred8Bit` when it holds the
//     text (Windows-1252 for the mail client's INI files);
//   - UTF-8, which changes the bytes but never the meaning of what is there;
//   - UTF-8 with a byte-order mark, for text that itself starts with one;
//   - UTF-16LE, which holds any text, even unpaired surrogates.
// UTF-16LE files never leave UTF-16LE, and UTF-8 files never become 1252.
TextEncoding encodingForWrite(TextEncoding current, const QString &text, TextEncoding preferred8Bit)
{
    const auto readsBack = [&text](TextEncoding encoding) {
        if (encoding == TextEncoding::Utf16LE)
            return true;
        if ((encoding == TextEncoding::Ascii || encoding == TextEncoding::Windows1252)
            && !codepage1252::canEncode(text))
            return false;
        return decodeText(encodeText(text, encoding)).text == text;
    };
    std::vector<TextEncoding> candidates;
    switch (current) {
    case TextEncoding::Utf16LE:
        return current;
    case TextEncoding::Ascii:
        if (isAscii(text))
            return TextEncoding::Ascii;
        if (preferred8Bit == TextEncoding::Windows1252)
            candidates.push_back(TextEncoding::Windows1252);
        break;
    case TextEncoding::Windows1252:
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        candidates.push_back(current);
        break;
    }
    if (current != TextEncoding::Utf8WithBom)
        candidates.push_back(TextEncoding::Utf8);
    candidates.push_back(TextEncoding::Utf8WithBom);
    for (const TextEncoding candidate : candidates) {
        if (readsBack(candidate))
            return candidate;
    }
    return TextEncoding::Utf16LE;
}

bool canHold(TextEncoding encoding, QStringView text)
{
    switch (encoding) {
    case TextEncoding::Ascii:
        return isAscii(text);
    case TextEncoding::Windows1252:
        return codepage1252::canEncode(text);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
    case TextEncoding::Utf16LE:
        return true;
    }
    return false;
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ascii:
        return QStringLiteral("ASCII");
    case TextEncoding::Windows1252:
        return QStringLiteral("windows-1252");
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16");
    }
    return {};
}

QByteArray encodeText(const QString &text, TextEncoding encoding, const QByteArray &oddTail)
{
    switch (encoding) {
    case TextEncoding::Ascii:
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
