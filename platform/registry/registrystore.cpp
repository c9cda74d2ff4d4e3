// The REGEDIT4 file:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\IncrediMail]
//   "ApplicationPath"="C:\\Program Files\\IncrediMail"
//   @="the default value"
//   "Count"=dword:00000001
//   "Blob"=hex:01,02,03       (long ones go on over lines ending in a backslash)
//
// Strings escape "\" and the double quote with a backslash.  "hex(2):" and
// "hex(1):" hold strings as bytes; every other kind is a value that is not a
// string.  A section "[-...]" and a value "=-" are deletions in a file meant
// for import; here they simply hold nothing.  Lines starting with ";" are
// comments.  The file may also carry the header of the later Windows format
// ("Windows Registry Editor Version 5.00"); that header is kept.  A file
// without either header is not ours: it is read as empty and never written.
#include "platform/registry/registrystore.h"

#include "platform/files/atomicfile.h"
#include "platform/files/textencoding.h"
#include "platform/files/textlines.h"
#include "platform/registry/registrynames.h"
#include "platform/registry/regtext.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <vector>

namespace platform {
namespace {

const QString kHeader4 = QStringLiteral("REGEDIT4");
const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kNewFileLineEnd = QStringLiteral("\n");

QString hiveName(RootKey root)
{
    return root == RootKey::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

std::optional<RootKey> hiveOf(QStringView name)
{
    if (name.compare(u"HKEY_CURRENT_USER", Qt::CaseInsensitive) == 0 || name.compare(u"HKCU", Qt::CaseInsensitive) == 0)
        return RootKey::CurrentUser;
    if (name.compare(u"HKEY_LOCAL_MACHINE", Qt::CaseInsensitive) == 0 || name.compare(u"HKLM", Qt::CaseInsensitive) == 0)
        return RootKey::LocalMachine;
    return std::nullopt;
}


// REGEDIT's escapes: a backslash before "\" and the double quote; a string
// value is one line of the file, so a line end in it becomes a blank.
class RegeditDialect : public RegDialect
{
public:
    explicit RegeditDialect(bool wideStrings)
        : m_wideStrings(wideStrings)
    {
    }

    bool readQuoted(QStringView line, qsizetype &at, QChar end, QString &out) const override
    {
        out.clear();
        for (qsizetype i = at; i < line.size(); ++i) {
            if (line[i] == end) {
                at = i + 1;
                return true;
            }
            if (line[i] == u'\\' && i + 1 < line.size())
                ++i;
            out += line[i];
        }
        return false;
    }

    QString escaped(QStringView text, QStringView) const override
    {
        QString out;
        out.reserve(text.size() + 8);
        for (const QChar c : text) {
            if (c == u'\\' || c == u'"')
                out += u'\\';
            out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
        }
        return out;
    }

    RegistryValue parseData(QStringView data) const override
    {
        if (data.startsWith(u'"')) {
            RegistryValue value;
            qsizetype at = 1;
            readQuoted(data, at, u'"', value.data);
            return value;
        }
        for (const char16_t *stringKind : {u"hex(1):", u"hex(2):"}) {
            if (data.startsWith(QStringView(stringKind), Qt::CaseInsensitive))
                return {RegistryValue::Kind::String, stringFromHex(data.sliced(7))};
        }
        return {RegistryValue::Kind::Other, {}};
    }

    std::optional<RegSection> parseSectionLine(QStringView line) const override
    {
        if (!line.startsWith(u'[') || !line.endsWith(u']'))
            return std::nullopt;
        RegSection section;
        QStringView inside = line.sliced(1, line.lastIndexOf(u']') - 1);
        if (inside.startsWith(u'-')) {
            section.deletion = true;
            inside = inside.sliced(1);
        }
        const qsizetype slash = inside.indexOf(u'\\');
        section.root = hiveOf(slash < 0 ? inside : inside.first(slash));
        section.key = slash < 0 ? QString() : normalizedRegistryKey(inside.sliced(slash + 1));
        return section;
    }

    bool isComment(QStringView line) const override { return line.startsWith(u';'); }
    bool skipsBlanks() const override { return true; }
    bool hasDeletions() const override { return true; }

private:
    // The bytes of a string value: ANSI (or UTF-8) in a REGEDIT4 file,
    // UTF-16LE in a file of the later format.
    QString stringFromHex(QStringView hexList) const
    {
        const QByteArray bytes = bytesFromHexList(hexList);
        return withoutTrailingNuls(m_wideStrings ? QString(QStringDecoder(QStringDecoder::Utf16LE).decode(bytes))
                                                 : decodeText(bytes).text);
    }

    bool m_wideStrings;
};

struct RegFile : RegText
{
    bool valid = false; // it has a header
    TextEncoding encoding = TextEncoding::Ascii;
    QByteArray oddTail;
};

RegFile parseFile(const std::optional<QByteArray> &bytes)
{
    RegFile file;
    if (!bytes)
        return file;
    DecodedText decoded = decodeText(*bytes);
    file.text = std::move(decoded.text);
    file.encoding = decoded.encoding;
    file.oddTail = decoded.oddTail;
    const std::vector<TextLine> lines = splitTextLines(file.text);
    const QStringView text(file.text);
    size_t i = 0;
    while (i < lines.size() && trimBlanks(text.sliced(lines[i].begin, lines[i].end - lines[i].begin)).isEmpty())
        ++i;
    if (i == lines.size())
        return file;
    const QStringView header = trimBlanks(text.sliced(lines[i].begin, lines[i].end - lines[i].begin));
    if (header != kHeader4 && header != kHeader5)
        return file;
    file.valid = true;
    parseRegBody(file, lines, i + 1, RegeditDialect(header == kHeader5));
    return file;
}

bool ensureParentFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QDir().mkpath(folder);
}

} // namespace

RegFileStore::RegFileStore(const QString &path)
    : m_path(path)
{
}

bool RegFileStore::keyExists(RootKey root, const QString &key)
{
    const QString wanted = normalizedRegistryKey(key);
    if (wanted.isEmpty())
        return true;
    return parseFile(readWholeFile(m_path)).holdsKeyAtOrAbove(root, wanted);
}

bool RegFileStore::createKey(RootKey root, const QString &key)
{
    return update(root, key, std::nullopt);
}

std::optional<RegistryValue> RegFileStore::value(RootKey root, const QString &key, const QString &name)
{
    const RegFile file = parseFile(readWholeFile(m_path));
    const RegValueEntry *entry = file.lastValue(root, normalizedRegistryKey(key), name);
    if (!entry || entry->deleted)
        return std::nullopt;
    return entry->value;
}

bool RegFileStore::setString(RootKey root, const QString &key, const QString &name, const QString &data)
{
    return update(root, key, std::make_pair(name, data));
}

bool RegFileStore::deleteValue(RootKey root, const QString &key, const QString &name)
{
    if (!value(root, key, name))
        return true;
    const QString wanted = normalizedRegistryKey(key);
    return updateFileAtomically(m_path, [&](const std::optional<QByteArray> &current) {
        const RegFile file = parseFile(current);
        if (!file.valid)
            return std::optional<QByteArray>();
        const QString text = regTextWithoutValue(file, root, wanted, name);
        const TextEncoding encoding = encodingForWrite(file.encoding, text, TextEncoding::Utf8);
        return std::optional<QByteArray>(encodeText(text, encoding, file.oddTail));
    });
}

// Creates the key when missing and, when `value` is given, sets it.
bool RegFileStore::update(RootKey root, const QString &key, const std::optional<std::pair<QString, QString>> &value)
{
    const QString wanted = normalizedRegistryKey(key);
    if (wanted.isEmpty() && !value)
        return true;
    if (!ensureParentFolder(m_path))
        return false;
    const bool written = updateFileAtomically(m_path, [&](const std::optional<QByteArray> &current) {
        RegFile file = parseFile(current);
        if (!file.valid && current && !decodeText(*current).text.trimmed().isEmpty())
            return std::optional<QByteArray>(); // not a registry file: leave it alone
        if (!file.valid)
            file.text = kHeader4 + kNewFileLineEnd;
        const QString eol = firstLineEnd(file.text, kNewFileLineEnd);
        const QString header = u'[' + hiveName(root) + (wanted.isEmpty() ? QString() : u'\\' + wanted) + u']' + eol;
        const QString text = regTextWithValue(file, root, wanted, value, eol, header, RegeditDialect(false));
        const TextEncoding encoding = encodingForWrite(file.encoding, text, TextEncoding::Utf8);
        return std::optional<QByteArray>(encodeText(text, encoding, file.oddTail));
    });
    return written;
}

} // namespace platform
