/*
 * Checks the Windows-1252 conversion in both directions: every byte must survive decoding and
 * encoding, chosen bytes must give known characters, and text the code page lacks must be reported
 * and replaced.
 */
#include "platform/files/codepage1252.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Codepage1252Test, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = codepage1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(codepage1252::canEncode(text));
    EXPECT_EQ(codepage1252::encode(text), all);
}

TEST(Codepage1252Test, KnownCharacters)
{
    struct Row
    {
        const char *bytes;
        const char16_t *text;
    };
    // Byte 0x81 has no printable character in this code page; it is expected to pass through as
    // the control U+0081.
    const Row rows[] = {
        {"\xC9t\xE9", u"Été"},      {"\x80", u"€"},     {"\x99", u"™"},       {"\x8C\x9C", u"Œœ"},
        {"\x93quote\x94", u"“quote”"}, {"\x81", u"\u0081"}, {"\xFF", u"ÿ"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(codepage1252::decode(row.bytes), QString::fromUtf16(row.text)) << row.bytes;
        EXPECT_EQ(codepage1252::encode(QString::fromUtf16(row.text)), QByteArray(row.bytes));
    }
}

TEST(Codepage1252Test, CharactersOutsideBecomeOneQuestionMarkEach)
{
    // U+1F600 takes two UTF-16 units yet must give one question mark. U+0080 is refused because
    // byte 0x80 is the euro sign.
    const QString text = QString::fromUtf16(u"a\u0100b\U0001F600c\u0080");
    EXPECT_FALSE(codepage1252::canEncode(text));
    EXPECT_EQ(codepage1252::encode(text), QByteArray("a?b?c?"));
    EXPECT_TRUE(codepage1252::canEncode(QString::fromUtf16(u"Crème brûlée")));
}

} // namespace
