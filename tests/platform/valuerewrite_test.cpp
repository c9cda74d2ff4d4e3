// A write to an INI file or to the registry store changes one value and
// nothing else: every other value reads as before and the written one reads
// back as written, whatever encoding the file was in.  One table serves both
// layers, since both decode a file as a whole and choose how to write it back
// by the same rule.
#include "platform/files/profilefile.h"
#include "platform/registry/registrystore.h"
#include "testhelpers.h"

#include <QStringEncoder>

#include <functional>
#include <vector>

using namespace platform;
using namespace testing_platform;

namespace {

// How a starting file is laid out in bytes.
enum class Form {
    Bytes,       // the values' bytes as given, in a skeleton of ASCII
    Utf8WithBom, // the values are UTF-8; a byte-order mark in front
    Utf16Odd,    // the values are UTF-8; the file in UTF-16LE with its mark and one stray last byte
};

struct Value
{
    const char *name;
    QByteArray stored; // the bytes between "=" and the line end (Bytes), else UTF-8
};

struct Expect
{
    const char *name;
    const char16_t *reads;
};

struct RewriteRow
{
    const char *why;
    Form form;
    std::vector<Value> before;
    const char *writeName;
    const char16_t *writeValue;
    std::vector<Expect> after; // every value of the file after the write
};

void PrintTo(const RewriteRow &row, std::ostream *out)
{
    *out << row.why;
}

const std::vector<RewriteRow> &rows()
{
    static const std::vector<RewriteRow> table = {
        {"ASCII file given text whose 1252 bytes are UTF-8", Form::Bytes, {{"Plain", "text"}}, "Mark", u"Ã©",
         {{"Plain", u"text"}, {"Mark", u"Ã©"}}},
        {"ASCII file given 1252 letters", Form::Bytes, {{"Plain", "text"}}, "Title", u"Été",
         {{"Plain", u"text"}, {"Title", u"Été"}}},
        {"1252 file whose only byte that is not UTF-8 is in the replaced value", Form::Bytes,
         {{"Summer", "\xC3\xA9t\xC3\xA9"}, {"Umlaut", "\xFC"}}, "Umlaut", u"x",
         {{"Summer", u"Ã©tÃ©"}, {"Umlaut", u"x"}}},
        {"1252 file given text whose 1252 bytes are UTF-8", Form::Bytes, {{"Summer", "\xE9t\xE9"}}, "Mark", u"Ã©",
         {{"Summer", u"été"}, {"Mark", u"Ã©"}}},
        {"1252 file given a character outside the code page", Form::Bytes,
         {{"Summer", "\xC3\xA9t\xC3\xA9"}, {"Umlaut", "\xFC"}}, "Japan", u"日本",
         {{"Summer", u"Ã©tÃ©"}, {"Umlaut", u"ü"}, {"Japan", u"日本"}}},
        {"UTF-8 file whose only non-ASCII text is replaced", Form::Bytes, {{"Summer", "\xC3\xA9t\xC3\xA9"}}, "Summer",
         u"plain", {{"Summer", u"plain"}}},
        {"UTF-16LE file with an odd trailing byte", Form::Utf16Odd,
         {{"Title", "\xC3\x89t\xC3\xA9"}, {"Other", "kept"}}, "Title", u"日本 Ã©",
         {{"Title", u"日本 Ã©"}, {"Other", u"kept"}}},
        {"UTF-16LE file with an odd trailing byte, new value", Form::Utf16Odd, {{"Title", "\xC3\x89t\xC3\xA9"}},
         "Added", u"x", {{"Title", u"Été"}, {"Added", u"x"}}},
        {"UTF-8 file with a byte-order mark", Form::Utf8WithBom, {{"Title", "\xC3\x89t\xC3\xA9"}}, "Mark", u"Ã©",
         {{"Title", u"Été"}, {"Mark", u"Ã©"}}},
        {"UTF-8 file with a byte-order mark given ASCII", Form::Utf8WithBom, {{"Title", "\xC3\x89t\xC3\xA9"}}, "Title",
         u"plain", {{"Title", u"plain"}}},
    };
    return table;
}

// One layer: how it lays values out, writes one and reads one.
struct Layer
{
    const char *name;
    QByteArray header;
    std::function<QByteArray(const Value &)> line;
    std::function<void(const QString &path, const QString &name, const QString &value)> write;
    std::function<QString(const QString &path, const QString &name)> read;
};

const std::vector<Layer> &layers()
{
    static const std::vector<Layer> all = {
        {"Profile", "[General]\r\n", [](const Value &v) { return QByteArray(v.name) + '=' + v.stored + "\r\n"; },
         [](const QString &path, const QString &name, const QString &value) {
             ProfileFile(path).writeString("General", name, value);
         },
         [](const QString &path, const QString &name) {
             return ProfileFile(path).readString("General", name, "<missing>");
         }},
        {"Registry", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n",
         [](const Value &v) { return '"' + QByteArray(v.name) + "\"=\"" + v.stored + "\"\r\n"; },
         [](const QString &path, const QString &name, const QString &value) {
             ASSERT_TRUE(RegFileStore(path).setString(RootKey::CurrentUser, "Software\\Test", name, value));
         },
         [](const QString &path, const QString &name) {
             const std::optional<RegistryValue> value =
                 RegFileStore(path).value(RootKey::CurrentUser, "Software\\Test", name);
             return value ? value->data : QStringLiteral("<missing>");
         }},
    };
    return all;
}

QByteArray startingBytes(const Layer &layer, const RewriteRow &row)
{
    QByteArray body = layer.header;
    for (const Value &value : row.before)
        body += layer.line(value);
    switch (row.form) {
    case Form::Bytes:
        return body;
    case Form::Utf8WithBom:
        return "\xEF\xBB\xBF" + body;
    case Form::Utf16Odd: {
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(QString::fromUtf8(body))) + 'Z';
    }
    }
    return body;
}

class ValueRewriteTest : public ::testing::TestWithParam<std::tuple<size_t, RewriteRow>>
{
};

TEST_P(ValueRewriteTest, OnlyTheWrittenValueChangesAndItReadsBack)
{
    const Layer &layer = layers()[std::get<0>(GetParam())];
    const RewriteRow &row = std::get<1>(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("values.txt");
    writeBytes(path, startingBytes(layer, row));
    layer.write(path, row.writeName, QString::fromUtf16(row.writeValue));
    for (const Expect &e : row.after)
        EXPECT_EQ(layer.read(path, e.name), QString::fromUtf16(e.reads)) << e.name;
    const QByteArray bytes = readBytes(path);
    if (row.form == Form::Utf16Odd) {
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE") && bytes.endsWith('Z')) << "the file stays UTF-16LE, odd byte kept";
    }
    if (row.form == Form::Utf8WithBom) {
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "the file keeps its byte-order mark";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ValueRewriteTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 2), ::testing::ValuesIn(rows())),
                         [](const auto &info) {
                             std::string name = std::string(layers()[std::get<0>(info.param)].name) + "_"
                                                + std::to_string(info.index % rows().size());
                             return name;
                         });

// A file in Windows-1252 keeps its bytes when the written value fits the code
// page and the file stays what it was: only the value's own bytes change.
TEST(ValueRewriteBytes, Windows1252FileKeepsItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Content.ini");
    writeBytes(path, "[General]\r\nSummer=\xE9t\xE9\r\nTitle=old\r\n");
    ProfileFile(path).writeString("General", "Title", QString::fromUtf16(u"Crème"));
    EXPECT_EQ(readBytes(path), "[General]\r\nSummer=\xE9t\xE9\r\nTitle=Cr\xE8me\r\n");
}

} // namespace
