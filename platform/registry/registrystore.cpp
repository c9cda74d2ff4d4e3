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
#include "platform/registry/registrynames.h"
#include "platform/files/textencoding.h"
#include "platform/files/textlines.h"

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


QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        // A string value is one line of the file.
        out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    return out;
}

// Reads a quoted string starting at `at` (on the opening quote); moves `at`
// past the closing quote.  False when the quote is not closed.
bool readQuoted(QStringView text, qsizetype &at, QString &out)
{
    out.clear();
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            at = i + 1;
            return true;
        }
        if (c == u'\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return false;
}

// The bytes of a string value: ANSI (or UTF-8) in a REGEDIT4 file, UTF-16LE
// in a file of the later format.
QString stringFromHex(QStringView hexList, bool wide)
{
    const QByteArray bytes = bytesFromHexList(hexList);
    return withoutTrailingNuls(wide ? QString(QStringDecoder(QStringDecoder::Utf16LE).decode(bytes))
                                    : decodeText(bytes).text);
}

RegistryValue parseData(QStringView data, bool wide)
{
    if (data.startsWith(u'"')) {
        RegistryValue value;
        qsizetype at = 0;
        readQuoted(data, at, value.data);
        return value;
    }
    for (const char16_t *stringKind : {u"hex(1):", u"hex(2):"}) {
        if (data.startsWith(QStringView(stringKind), Qt::CaseInsensitive))
            return {RegistryValue::Kind::String, stringFromHex(data.sliced(7), wide)};
    }
    return {RegistryValue::Kind::Other, {}};
}

struct ValueEntry
{
    QString name;
    qsizetype spanBegin; // the value's text, continuation lines included,
    qsizetype spanEnd;   // without the last line end
    bool deleted;
    RegistryValue value;
};

struct Section
{
    std::optional<RootKey> root;
    QString key;
    bool deletion = false;
    qsizetype insertAt = 0;      // after the section's last non-blank line
    bool insertNeedsLineEnd = false;
    std::vector<ValueEntry> values;
};

struct RegFile
{
    bool valid = false; // it has a header
    QString text;
    TextEncoding encoding = TextEncoding::Ascii;
    QByteArray oddTail;
    std::vector<Section> sections;

    const Section *lastSection(RootKey root, QStringView key) const
    {
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            if (!it->deletion && it->root == root && sameRegistryName(it->key, key))
                return &*it;
        }
        return nullptr;
    }
    const ValueEntry *lastValue(RootKey root, QStringView key, QStringView name) const
    {
        const ValueEntry *found = nullptr;
        for (const Section &section : sections) {
            if (section.deletion || section.root != root || !sameRegistryName(section.key, key))
                continue;
            for (const ValueEntry &entry : section.values) {
                if (sameRegistryName(entry.name, name))
                    found = &entry;
            }
        }
        return found;
    }
};

Section parseHeaderLine(QStringView line)
{
    Section section;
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

// The data of a value line ("Name"=data or @=data), blanks around it
// dropped, and the name; nothing when the line is not one.
std::optional<QStringView> valueData(QStringView line, QString &name)
{
    qsizetype at = 0;
    name.clear();
    if (line.startsWith(u'@')) {
        at = 1;
    } else if (!line.startsWith(u'"') || !readQuoted(line, at, name)) {
        return std::nullopt;
    }
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != u'=')
        return std::nullopt;
    return trimBlanks(line.sliced(at + 1));
}

std::optional<ValueEntry> parseValueLine(QStringView line, bool wide)
{
    ValueEntry entry{};
    const std::optional<QStringView> data = valueData(line, entry.name);
    if (!data)
        return std::nullopt;
    entry.deleted = *data == u"-";
    entry.value = parseData(*data, wide);
    return entry;
}

QStringView lineText(QStringView text, const TextLine &line)
{
    return trimBlanks(text.sliced(line.begin, line.end - line.begin));
}

// A line that begins a key or a value cannot go on binary data, whatever
// the line before it ends in.
bool startsEntry(QStringView line)
{
    return line.startsWith(u'[') || line.startsWith(u'"') || line.startsWith(u'@');
}

// Only the data decides: a string may hold "=hex" and end in "\" when its
// closing quote was cut off.
bool isBinary(QStringView firstLine)
{
    QString name;
    const std::optional<QStringView> data = valueData(firstLine, name);
    return data && data->startsWith(u"hex", Qt::CaseInsensitive);
}

// Binary values go on over lines that end in "\"; a quoted string is one line.
// A value cut off after its "\" (a file that was never finished) ends at
// the next key or value, so what follows it keeps its own meaning.
size_t lastLineOfValue(QStringView text, const std::vector<TextLine> &lines, size_t first)
{
    if (!isBinary(lineText(text, lines[first])))
        return first;
    size_t last = first;
    while (last + 1 < lines.size() && lineText(text, lines[last]).endsWith(u'\\')
           && !startsEntry(lineText(text, lines[last + 1])))
        ++last;
    return last;
}

QString joinedValue(QStringView text, const std::vector<TextLine> &lines, size_t first, size_t last)
{
    // The "\" that ends a cut-off binary value promises a line that never
    // came; it is dropped like any other, so the value reads the same whether
    // or not a line follows it.
    const bool binary = isBinary(lineText(text, lines[first]));
    QString joined;
    for (size_t k = first; k <= last; ++k) {
        QStringView part = lineText(text, lines[k]);
        if (k < last || (binary && part.endsWith(u'\\')))
            part.chop(1);
        joined += part;
    }
    return joined;
}

bool endsWithBlankLine(const QString &text)
{
    const std::vector<TextLine> lines = splitTextLines(text);
    return lines.empty() || lineText(text, lines.back()).isEmpty();
}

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
    while (i < lines.size() && lineText(text, lines[i]).isEmpty())
        ++i;
    if (i == lines.size())
        return file;
    const QStringView header = lineText(text, lines[i]);
    if (header != kHeader4 && header != kHeader5)
        return file;
    file.valid = true;
    const bool wideStrings = header == kHeader5;

    for (++i; i < lines.size(); ++i) {
        const TextLine &line = lines[i];
        const QStringView content = lineText(text, line);
        if (content.startsWith(u'[') && content.endsWith(u']')) {
            file.sections.push_back(parseHeaderLine(content));
            file.sections.back().insertAt = line.next;
            file.sections.back().insertNeedsLineEnd = line.next == line.end;
            continue;
        }
        if (content.isEmpty() || content.startsWith(u';') || file.sections.empty())
            continue;
        Section &section = file.sections.back();
        const size_t last = lastLineOfValue(text, lines, i);
        section.insertAt = lines[last].next;
        section.insertNeedsLineEnd = lines[last].next == lines[last].end;
        if (std::optional<ValueEntry> entry = parseValueLine(joinedValue(text, lines, i, last), wideStrings)) {
            entry->spanBegin = line.begin;
            entry->spanEnd = lines[last].end;
            section.values.push_back(std::move(*entry));
        }
        i = last;
    }
    return file;
}

QString valueLine(const QString &name, const QString &data)
{
    const QString left = name.isEmpty() ? QStringLiteral("@") : u'"' + escaped(name) + u'"';
    return left + QStringLiteral("=\"") + escaped(data) + u'"';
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
    const RegFile file = parseFile(readWholeFile(m_path));
    for (const Section &section : file.sections) {
        if (!section.deletion && section.root == root && isRegistryKeyAtOrAbove(wanted, section.key))
            return true;
    }
    return false;
}

bool RegFileStore::createKey(RootKey root, const QString &key)
{
    return update(root, key, std::nullopt);
}

std::optional<RegistryValue> RegFileStore::value(RootKey root, const QString &key, const QString &name)
{
    const RegFile file = parseFile(readWholeFile(m_path));
    const ValueEntry *entry = file.lastValue(root, normalizedRegistryKey(key), name);
    if (!entry || entry->deleted)
        return std::nullopt;
    return entry->value;
}

bool RegFileStore::setString(RootKey root, const QString &key, const QString &name, const QString &data)
{
    return update(root, key, std::make_pair(name, data));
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
        QString text = file.valid ? file.text : kHeader4 + kNewFileLineEnd;
        const QString eol = firstLineEnd(text, kNewFileLineEnd);
        const ValueEntry *entry = value ? file.lastValue(root, wanted, value->first) : nullptr;
        const Section *section = file.lastSection(root, wanted);
        if (entry) {
            // The name keeps the spelling it has in the file.
            text.replace(entry->spanBegin, entry->spanEnd - entry->spanBegin, valueLine(entry->name, value->second));
        } else if (section && value) {
            const QString lead = section->insertNeedsLineEnd ? eol : QString();
            text.insert(section->insertAt, lead + valueLine(value->first, value->second) + eol);
        } else if (!section) {
            if (!endsWithLineEnd(text))
                text += eol;
            if (!endsWithBlankLine(text))
                text += eol;
            const QString header = u'[' + hiveName(root) + (wanted.isEmpty() ? QString() : u'\\' + wanted) + u']';
            text += header + eol;
            if (value)
                text += valueLine(value->first, value->second) + eol;
        }
        const TextEncoding encoding = encodingForWrite(file.encoding, text, TextEncoding::Utf8);
        return std::optional<QByteArray>(encodeText(text, encoding, file.oddTail));
    });
    return written;
}

} // namespace platform
