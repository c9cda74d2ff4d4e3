#pragma once
// The text layer both registry file formats share: a header line, then
// sections "[key]" of value lines "Name"=data (@ for the default value),
// binary data going on over lines that end in "\".  The parse keeps where
// each value's text lies and where a section's next value would go, so that
// a write changes one value's lines (or adds one) and leaves every other byte
// as it was.  What differs between the formats (the header, the escapes, the
// value types, blanks, comments) is a dialect's.
#include "platform/files/textlines.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystore.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

struct RegValueEntry
{
    QString name;
    qsizetype spanBegin; // the value's text, continuation lines included,
    qsizetype spanEnd;   // without the last line end
    bool deleted;        // "=-" in a file meant for import
    RegistryValue value;
};

struct RegSection
{
    std::optional<RootKey> root; // none where a file holds one hive
    QString key;
    bool deletion = false;      // "[-...]" in a file meant for import
    qsizetype insertAt = 0;     // after the section's last line that counts
    bool insertNeedsLineEnd = false;
    std::vector<RegValueEntry> values;
};

class RegDialect
{
public:
    virtual ~RegDialect() = default;
    // Reads escaped text from `at` (just past the opening delimiter) up to
    // the unescaped `end`; moves `at` past it.  False when it is not closed.
    virtual bool readQuoted(QStringView line, qsizetype &at, QChar end, QString &out) const = 0;
    // `text` escaped for a quoted name or string closed by a character of
    // `delimiters`.
    virtual QString escaped(QStringView text, QStringView delimiters) const = 0;
    virtual RegistryValue parseData(QStringView data) const = 0;
    // The section a line opens, or nothing when it opens none.
    virtual std::optional<RegSection> parseSectionLine(QStringView line) const = 0;
    // A line that neither holds a value nor moves where the next one goes.
    virtual bool isComment(QStringView line) const = 0;
    // True where blanks round a line and round "=" are skipped, as the
    // registry editor does; Wine writes none and reads none.
    virtual bool skipsBlanks() const = 0;
    virtual bool hasDeletions() const = 0;
};

struct RegText
{
    QString text;
    std::vector<RegSection> sections;

    const RegSection *lastSection(std::optional<RootKey> root, QStringView key) const;
    const RegValueEntry *lastValue(std::optional<RootKey> root, QStringView key, QStringView name) const;
    // True when a section holds `key` or a key below it.
    bool holdsKeyAtOrAbove(std::optional<RootKey> root, QStringView key) const;
};

// The line's text; without the blanks round it where the dialect skips them.
QStringView regLineText(QStringView text, const TextLine &line, const RegDialect &dialect);

// Parses `file.text`'s sections and values from line `first` on.
void parseRegBody(RegText &file, const std::vector<TextLine> &lines, size_t first, const RegDialect &dialect);

// The line that stores a string value.
QString regValueLine(const QString &name, const QString &data, const RegDialect &dialect);

// `file`'s text with the key `key` created and, when `value` (name, data) is
// given, that string value set: the value's own lines replaced (its name
// keeps the spelling it has in the file), or a line added at the end of the
// key's last section, or the key added at the end after a blank line, as
// `newSectionHeader` (its lines each ended by `eol`).
QString regTextWithValue(const RegText &file, std::optional<RootKey> root, const QString &key,
                         const std::optional<std::pair<QString, QString>> &value, const QString &eol,
                         const QString &newSectionHeader, const RegDialect &dialect);

// `file`'s text without any line of the value `name` in the sections of
// `key`; the same text when there is none.
QString regTextWithoutValue(const RegText &file, std::optional<RootKey> root, const QString &key, const QString &name);

} // namespace platform
