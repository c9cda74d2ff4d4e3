// File names are bytes: every name the system can hold comes back from
// decoding and encoding as the bytes it was, and only bytes that are no
// UTF-8 become escapes.
#include "platform/files/filenames.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(FileNames, EveryByteSequenceComesBackAsItWas)
{
    // The overlong slash literal is split before its "b", which the compiler would otherwise read
    // as another hex digit of \xAF.
    const struct Row {
        const char *why;
        QByteArray bytes;
        bool foreign;
        QString shown;
    } rows[] = {
        {"ASCII", "summer.imf", false, u"summer.imf"_qs},
        {"UTF-8", "No\xC3\xABl.imf", false, u"Noël.imf"_qs},
        {"a Windows-1252 byte", "No\xEBl.imf", true, u"No\\xEBl.imf"_qs},
        {"a character beyond the first plane", "\xF0\x90\x82\x80.imf", false, u"\U00010080.imf"_qs},
        {"an overlong slash", "a\xC0\xAF" "b", true, u"a\\xC0\\xAFb"_qs},
        {"a surrogate written as UTF-8", "\xED\xA0\x80", true, u"\\xED\\xA0\\x80"_qs},
        {"a sequence cut off at the end", "x\xE2\x82", true, u"x\\xE2\\x82"_qs},
        {"a byte UTF-8 never uses", "\xFF\xFE", true, u"\\xFF\\xFE"_qs},
        {"an escape beside a valid pair", "\xEB\xF0\x90\x82\x80\xEB", true, u"\\xEB\U00010080\\xEB"_qs},
    };
    for (const Row &row : rows) {
        const QString name = platform::decodeFileName(row.bytes);
        // Hex keeps a failure readable when the bytes are not valid text.
        EXPECT_EQ(platform::encodeFileName(name).toHex(' '), row.bytes.toHex(' ')) << row.why;
        EXPECT_EQ(platform::hasForeignBytes(name), row.foreign) << row.why;
        // The shown form escapes byte by byte: the cut-off E2 82 gives two escapes, while a valid
        // sequence next to a bad byte stays a character.
        EXPECT_EQ(platform::displayFileName(name), row.shown) << row.why;
    }
}

TEST(FileNames, ArgumentsKeepTheirBytesAndPathsBecomeAbsoluteAsText)
{
    // The arguments are arrays, not literals, because argv needs pointers to writable characters.
    char program[] = "quillbox";
    char package[] = "/data/No\xEBl.imf";
    char *argv[] = {program, package};
    const QStringList arguments = platform::decodeArguments(2, argv);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(platform::encodeFileName(arguments.at(1)), QByteArray(package));
    // The dot parts are resolved in the text alone, so "/a/./b/../" shrinks to "/a/" although the
    // test creates no such folders, and the byte EB must survive that step.
    EXPECT_EQ(platform::encodeFileName(platform::absoluteFileName(platform::decodeFileName("/a/./b/../No\xEBl.imf"))),
              QByteArray("/a/No\xEBl.imf"));
    // Dropping the six characters of "/data/" leaves a relative name, which is expected to be
    // placed under the current directory with its foreign byte intact.
    EXPECT_EQ(platform::encodeFileName(platform::absoluteFileName(arguments.at(1).mid(6))),
              QDir::currentPath().toUtf8() + "/No\xEBl.imf");
}

} // namespace
