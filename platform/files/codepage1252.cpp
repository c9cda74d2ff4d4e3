/*
 * Converts between code page 1252 and UTF-16 through one 32-entry table, which decode() indexes by
 * byte and byteFor() searches by character. encode() and canEncode() both rely on byteFor(), so
 * they agree on what fits.
 */
#include "platform/files/codepage1252.h"

#include <array>

namespace platform::codepage1252 {
namespace {

// 0x80-0x9F are where the code page differs from Latin-1; every other byte
// is the Unicode character of the same number.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

constexpr char kReplacement = '?';

// The byte for `c`, or -1 when the code page has none.
int byteFor(char32_t c)
{
    // U+0080 to U+009F go on to the table, which holds only five of them: U+0081 is found at index
    // 1 and gives 0x81, while U+0080 gives -1. The euro sign, U+20AC, is at index 0 and gives
    // 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Passes a surrogate pair to `sink` as one code point, so that it costs a single '?'. An unpaired
// surrogate is passed as its own value, for which byteFor() returns -1.
template<typename Sink>
void forEachCodePoint(QStringView text, Sink sink)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            sink(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
            continue;
        }
        sink(static_cast<char32_t>(c.unicode()));
    }
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kHighControlRange[byte - 0x80]) : QChar(byte);
    }
    return text;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&bytes](char32_t c) {
        const int b = byteFor(c);
        bytes.append(b < 0 ? kReplacement : static_cast<char>(b));
    });
    return bytes;
}

bool canEncode(QStringView text)
{
    bool ok = true;
    forEachCodePoint(text, [&ok](char32_t c) { ok = ok && byteFor(c) >= 0; });
    return ok;
}

} // namespace platform::codepage1252
