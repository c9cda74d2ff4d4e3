#include "platform/registry/regtext.h"

#include "platform/registry/registrynames.h"

namespace platform {
namespace {

// The data of a value line ("Name"=data or @=data), and its name; nothing
// when the line is not one.
std::optional<QStringView> valueData(QStringView line, QString &name, const RegDialect &dialect)
{
    qsizetype at = 1;
    name.clear();
    if (!line.startsWith(u'@') && (!line.startsWith(u'"') || !dialect.readQuoted(line, at, u'"', name)))
        return std::nullopt;
    if (dialect.skipsBlanks()) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
    }
    if (at >= line.size() || line[at] != u'=')
        return std::nullopt;
    const QStringView data = line.sliced(at + 1);
    return dialect.skipsBlanks() ? trimBlanks(data) : data;
}

// A line that begins a key or a value cannot go on binary data, whatever
// the line before it ends in.
bool startsEntry(QStringView line)
{
    return line.startsWith(u'[') || line.startsWith(u'"') || line.startsWith(u'@');
}

// Only the data decides: a string may hold "=hex" and end in "\" when its
// closing quote was cut off.
bool isBinary(QStringView firstLine, const RegDialect &dialect)
{
    QString name;
    const std::optional<QStringView> data = valueData(firstLine, name, dialect);
    return data && data->startsWith(u"hex", Qt::CaseInsensitive);
}

// Continuation lines are indented by the writers of both formats.
QStringView continuationText(QStringView text, const TextLine &line)
{
    return trimBlanks(text.sliced(line.begin, line.end - line.begin));
}

// Binary values go on over lines that end in "\"; a quoted string is one line.
// A value cut off after its "\" (a file that was never finished) ends at
// the next key or value, so what follows it keeps its own meaning.
size_t lastLineOfValue(QStringView text, const std::vector<TextLine> &lines, size_t first, const RegDialect &dialect)
{
    if (!isBinary(regLineText(text, lines[first], dialect), dialect))
        return first;
    size_t last = first;
    while (last + 1 < lines.size() && continuationText(text, lines[last]).endsWith(u'\\')
           && !startsEntry(continuationText(text, lines[last + 1])))
        ++last;
    return last;
}

QString joinedValue(QStringView text, const std::vector<TextLine> &lines, size_t first, size_t last,
                    const RegDialect &dialect)
{
    // The "\" that ends a cut-off binary value promises a line that never
    // came; it is dropped like any other, so the value reads the same whether
    // or not a line follows it.
    const bool binary = isBinary(regLineText(text, lines[first], dialect), dialect);
    QString joined;
    for (size_t k = first; k <= last; ++k) {
        QStringView part = k == first ? regLineText(text, lines[k], dialect) : continuationText(text, lines[k]);
        if (k < last || (binary && part.endsWith(u'\\')))
            part.chop(1);
        joined += part;
    }
    return joined;
}

std::optional<RegValueEntry> parseValueLine(QStringView line, const RegDialect &dialect)
{
    RegValueEntry entry{};
    const std::optional<QStringView> data = valueData(line, entry.name, dialect);
    if (!data)
        return std::nullopt;
    entry.deleted = dialect.hasDeletions() && *data == u"-";
    entry.value = dialect.parseData(*data);
    return entry;
}

bool endsWithBlankLine(const QString &text)
{
    const std::vector<TextLine> lines = splitTextLines(text);
    return lines.empty() || continuationText(text, lines.back()).isEmpty();
}

bool isSectionOf(const RegSection &section, std::optional<RootKey> root, QStringView key)
{
    return !section.deletion && section.root == root && sameRegistryName(section.key, key);
}

} // namespace

const RegSection *RegText::lastSection(std::optional<RootKey> root, QStringView key) const
{
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        if (isSectionOf(*it, root, key))
            return &*it;
    }
    return nullptr;
}

const RegValueEntry *RegText::lastValue(std::optional<RootKey> root, QStringView key, QStringView name) const
{
    const RegValueEntry *found = nullptr;
    for (const RegSection &section : sections) {
        if (!isSectionOf(section, root, key))
            continue;
        for (const RegValueEntry &entry : section.values) {
            if (sameRegistryName(entry.name, name))
                found = &entry;
        }
    }
    return found;
}

bool RegText::holdsKeyAtOrAbove(std::optional<RootKey> root, QStringView key) const
{
    for (const RegSection &section : sections) {
        if (!section.deletion && section.root == root && isRegistryKeyAtOrAbove(key, section.key))
            return true;
    }
    return false;
}

QStringView regLineText(QStringView text, const TextLine &line, const RegDialect &dialect)
{
    const QStringView content = text.sliced(line.begin, line.end - line.begin);
    return dialect.skipsBlanks() ? trimBlanks(content) : content;
}

void parseRegBody(RegText &file, const std::vector<TextLine> &lines, size_t first, const RegDialect &dialect)
{
    const QStringView text(file.text);
    for (size_t i = first; i < lines.size(); ++i) {
        const TextLine &line = lines[i];
        const QStringView content = regLineText(text, line, dialect);
        if (std::optional<RegSection> section = dialect.parseSectionLine(content)) {
            section->insertAt = line.next;
            section->insertNeedsLineEnd = line.next == line.end;
            file.sections.push_back(std::move(*section));
            continue;
        }
        if (file.sections.empty() || trimBlanks(content).isEmpty() || dialect.isComment(content))
            continue;
        RegSection &section = file.sections.back();
        const size_t last = lastLineOfValue(text, lines, i, dialect);
        section.insertAt = lines[last].next;
        section.insertNeedsLineEnd = lines[last].next == lines[last].end;
        if (std::optional<RegValueEntry> entry = parseValueLine(joinedValue(text, lines, i, last, dialect), dialect)) {
            entry->spanBegin = line.begin;
            entry->spanEnd = lines[last].end;
            section.values.push_back(std::move(*entry));
        }
        i = last;
    }
}

QString regValueLine(const QString &name, const QString &data, const RegDialect &dialect)
{
    const QString left = name.isEmpty() ? QStringLiteral("@") : u'"' + dialect.escaped(name, u"\"") + u'"';
    return left + QStringLiteral("=\"") + dialect.escaped(data, u"\"") + u'"';
}

QString regTextWithValue(const RegText &file, std::optional<RootKey> root, const QString &key,
                         const std::optional<std::pair<QString, QString>> &value, const QString &eol,
                         const QString &newSectionHeader, const RegDialect &dialect)
{
    QString text = file.text;
    const RegValueEntry *entry = value ? file.lastValue(root, key, value->first) : nullptr;
    const RegSection *section = file.lastSection(root, key);
    if (entry) {
        text.replace(entry->spanBegin, entry->spanEnd - entry->spanBegin,
                     regValueLine(entry->name, value->second, dialect));
    } else if (section && value) {
        const QString lead = section->insertNeedsLineEnd ? eol : QString();
        text.insert(section->insertAt, lead + regValueLine(value->first, value->second, dialect) + eol);
    } else if (!section) {
        if (!endsWithLineEnd(text))
            text += eol;
        if (!endsWithBlankLine(text))
            text += eol;
        text += newSectionHeader;
        if (value)
            text += regValueLine(value->first, value->second, dialect) + eol;
    }
    return text;
}

QString regTextWithoutValue(const RegText &file, std::optional<RootKey> root, const QString &key, const QString &name)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const RegSection &section : file.sections) {
        if (!isSectionOf(section, root, key))
            continue;
        for (const RegValueEntry &entry : section.values) {
            if (sameRegistryName(entry.name, name))
                spans.emplace_back(entry.spanBegin, entry.spanEnd);
        }
    }
    QString text = file.text;
    // From the last, so that the earlier spans keep their places; each with
    // its line end.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        qsizetype end = it->second;
        if (end < text.size() && text[end] == u'\r')
            ++end;
        if (end < text.size() && text[end] == u'\n')
            ++end;
        text.remove(it->first, end - it->first);
    }
    return text;
}

} // namespace platform
