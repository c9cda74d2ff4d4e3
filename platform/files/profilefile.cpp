// The INI format as the Windows profile functions read and write it:
//
//   [Section]         a header; blanks around the name do not count
//   Key=Value         blanks around key and value do not count
//   anything else     kept as it is and never matched (comments, stray text)
//
// Section and key names ignore letter case; the first section of a name and
// its first key of a name win.  Lines may end in CR LF, LF or CR.  Writing
// touches nothing but the one value: a new key goes after the last non-blank
// line of its section, a new section at the end of the file, both ended with
// the line end the file already uses (CR LF in a new file).
//
// Files are read as UTF-16LE when they start with its byte-order mark, else as
// UTF-8 when they are valid UTF-8, else as Windows-1252 (textencoding.h), and
// written back in the same encoding unless that would change how some text in
// the file reads (encodingForWrite).
#include <QCoreApplication>
#include "platform/files/profilefile.h"

#include "platform/files/atomicfile.h"
#include "platform/files/textencoding.h"
#include "platform/files/textlines.h"
#include "platform/platformerror.h"

#include <vector>

namespace platform {
namespace {

constexpr qsizetype kMaxValueLength = 2047; // the 2048-character buffer of the Windows call, less its NUL
const QString kNewFileLineEnd = QStringLiteral("\r\n");

// What one line of the file is.
struct ParsedLine
{
    enum class Kind { Blank, Section, Key, Other } kind = Kind::Other;
    QStringView name;     // section or key name, trimmed
    qsizetype valueBegin = 0; // key lines: where the value starts
};

ParsedLine parseLine(const QString &text, const TextLine &line)
{
    ParsedLine parsed;
    const QStringView content = QStringView(text).sliced(line.begin, line.end - line.begin);
    const QStringView trimmed = trimBlanks(content);
    if (trimmed.isEmpty()) {
        parsed.kind = ParsedLine::Kind::Blank;
        return parsed;
    }
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.indexOf(u']');
        parsed.kind = ParsedLine::Kind::Section;
        parsed.name = trimBlanks(trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1));
        return parsed;
    }
    const qsizetype equals = content.indexOf(u'=');
    if (equals < 0)
        return parsed;
    parsed.kind = ParsedLine::Kind::Key;
    parsed.name = trimBlanks(content.first(equals));
    // Blanks that set a value off from the "=" stay when it is replaced; a
    // value of blanks alone (the notice lines start as " ") is itself what a
    // write replaces, so an empty value leaves "Key=" and nothing after it.
    qsizetype valueBegin = line.begin + equals + 1;
    while (valueBegin < line.end && isBlank(text[valueBegin]))
        ++valueBegin;
    parsed.valueBegin = valueBegin < line.end ? valueBegin : line.begin + equals + 1;
    return parsed;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and key are, or would go.
struct Location
{
    int sectionLine = -1;     // the first header of the section
    int lastContentLine = -1; // its last non-blank line (the header if none)
    int keyLine = -1;
    qsizetype valueBegin = 0;
};

Location locate(const QString &text, const std::vector<TextLine> &lines, QStringView section, QStringView key)
{
    Location where;
    // Readers that keep the DOS text rules stop at a Ctrl-Z; a new key goes
    // before it, where they see it too.
    bool pastCtrlZ = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const ParsedLine parsed = parseLine(text, lines[i]);
        if (where.sectionLine < 0) {
            if (parsed.kind == ParsedLine::Kind::Section && sameName(parsed.name, section))
                where.sectionLine = where.lastContentLine = i;
            continue;
        }
        if (parsed.kind == ParsedLine::Kind::Section)
            break; // only the first section of the name counts
        if (parsed.kind == ParsedLine::Kind::Blank)
            continue;
        pastCtrlZ = pastCtrlZ || text[lines[i].begin] == u'\x1a';
        if (!pastCtrlZ)
            where.lastContentLine = i;
        if (parsed.kind == ParsedLine::Kind::Key && sameName(parsed.name, key)) {
            where.keyLine = i;
            where.valueBegin = parsed.valueBegin;
            return where;
        }
    }
    return where;
}

QString limited(QString value)
{
    if (value.size() <= kMaxValueLength)
        return value;
    value.truncate(kMaxValueLength);
    if (value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

QString withoutQuotes(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

QString defaultResult(const QString &defaultValue)
{
    qsizetype end = defaultValue.size();
    while (end > 0 && isBlank(defaultValue[end - 1]))
        --end;
    return limited(defaultValue.left(end));
}

QString oneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

QString withValue(const QString &text, QStringView section, QStringView key, const QString &value)
{
    const std::vector<TextLine> lines = splitTextLines(text);
    const Location where = locate(text, lines, trimBlanks(section), trimBlanks(key));
    const QString eol = firstLineEnd(text, kNewFileLineEnd);
    QString result = text;
    if (where.keyLine >= 0) {
        const TextLine &line = lines[where.keyLine];
        return result.replace(where.valueBegin, line.end - where.valueBegin, value);
    }
    const QString keyLine = key.toString() + u'=' + value + eol;
    if (where.sectionLine >= 0) {
        const TextLine &after = lines[where.lastContentLine];
        const QString lead = after.next == after.end ? eol : QString();
        return result.insert(after.next, lead + keyLine);
    }
    const bool endsOpen = !endsWithLineEnd(text);
    return result + (endsOpen ? eol : QString()) + u'[' + section.toString() + u']' + eol + keyLine;
}

} // namespace

ProfileFile::ProfileFile(const QString &path)
    : m_path(path)
{
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const std::optional<QByteArray> bytes = readWholeFile(m_path);
    if (!bytes)
        return defaultResult(defaultValue);
    const QString text = decodeText(*bytes).text;
    const std::vector<TextLine> lines = splitTextLines(text);
    const Location where = locate(text, lines, trimBlanks(section), trimBlanks(key));
    if (where.keyLine < 0)
        return defaultResult(defaultValue);
    const TextLine &line = lines[where.keyLine];
    const QStringView value = trimBlanks(QStringView(text).sliced(where.valueBegin, line.end - where.valueBegin));
    return limited(withoutQuotes(value));
}

void ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings(section, {{key, value}});
}

void ProfileFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    const bool written = updateFileAtomically(m_path, [&](const std::optional<QByteArray> &current) {
        const DecodedText decoded = decodeText(current.value_or(QByteArray()));
        QString text = decoded.text;
        for (const auto &[key, value] : values)
            text = withValue(text, section, key, oneLine(value));
        const TextEncoding encoding = encodingForWrite(decoded.encoding, text, TextEncoding::Windows1252);
        return std::optional<QByteArray>(encodeText(text, encoding, decoded.oddTail));
    });
    if (!written)
        throw PlatformError(QCoreApplication::translate("platform", "Unable to write to %1").arg(m_path));
}

} // namespace platform
