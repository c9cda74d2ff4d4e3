/*
 * Works out which characters a package's files can hold, and fits text to that limit.
 * packageCharset decodes the ini file and the page, weighs the page's declared charset against its
 * actual bytes, and answers with the narrower of the two encodings. Given an encoding,
 * charactersNotHeld finds what would be lost and nearestForm replaces it, while describeCharacters
 * makes a character list readable. The files are only read, and a missing or unreadable one falls
 * back to a default.
 */
#include "content/packagecharset.h"

#include "content/kinds.h"
#include "content/workfolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace content {

namespace {

using platform::TextEncoding;

// What the page's charset label claims, apart from what its bytes are; packageCharset compares the
// two.
enum class Declared { None, Western, Unicode, Other };

// The labels browsers read as windows-1252 or as a Unicode form (the WHATWG
// encoding labels); every other label names a code page Quillbox does not
// write.
Declared classify(const QString &charset)
{
    // The lookup is exact and the lists are in lower case, so the label must come in lower-cased,
    // as declaredCharset returns it.
    static const QStringList western{QStringLiteral("windows-1252"), QStringLiteral("cp1252"),
                                     QStringLiteral("x-cp1252"),     QStringLiteral("iso-8859-1"),
                                     QStringLiteral("iso8859-1"),    QStringLiteral("iso_8859-1"),
                                     QStringLiteral("iso88591"),     QStringLiteral("latin1"),
                                     QStringLiteral("l1"),           QStringLiteral("us-ascii"),
                                     QStringLiteral("ascii"),        QStringLiteral("ansi_x3.4-1968"),
                                     QStringLiteral("cp819"),        QStringLiteral("ibm819")};
    static const QStringList unicode{QStringLiteral("utf-8"),    QStringLiteral("utf8"),
                                     QStringLiteral("unicode-1-1-utf-8"), QStringLiteral("utf-16"),
                                     QStringLiteral("utf-16le"), QStringLiteral("unicode")};
    if (charset.isEmpty())
        return Declared::None;
    if (western.contains(charset))
        return Declared::Western;
    if (unicode.contains(charset))
        return Declared::Unicode;
    return Declared::Other;
}

bool isUnicodeFile(TextEncoding encoding)
{
    // Ascii and Windows1252 both answer false, so a page of plain ASCII does not count as Unicode
    // by its bytes.
    return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8WithBom
        || encoding == TextEncoding::Utf16LE;
}

// Narrowest first.
int breadth(TextEncoding holds)
{
    switch (holds) {
    case TextEncoding::Ascii:
        return 0;
    case TextEncoding::Windows1252:
        return 1;
    // The Unicode forms share one rank, as they hold the same characters.
    default:
        return 2;
    }
}

std::optional<platform::DecodedText> readText(const QString &folder, const char *name)
{
    // A file that is not there and one that cannot be opened look the same to the caller, which
    // then keeps its default encoding.
    const QString path = findKnownFile(folder, QString::fromLatin1(name));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return platform::decodeText(file.readAll());
}

// Letters and signs with no decomposition, written the way their users
// write them without the letter.
QString replacementOf(char32_t c)
{
    // Each spelling is plain ASCII, so it also fits the narrowest encoding. An empty answer means
    // that no spelling is known, and nearestOf goes on to "?".
    switch (c) {
    case U'Ł': return QStringLiteral("L");
    case U'ł': return QStringLiteral("l");
    case U'Đ': return QStringLiteral("D");
    case U'đ': return QStringLiteral("d");
    case U'Ħ': return QStringLiteral("H");
    case U'ħ': return QStringLiteral("h");
    case U'ı': return QStringLiteral("i");
    case U'Ø': return QStringLiteral("O");
    case U'ø': return QStringLiteral("o");
    case U'Æ': return QStringLiteral("AE");
    case U'æ': return QStringLiteral("ae");
    case U'Œ': return QStringLiteral("OE");
    case U'œ': return QStringLiteral("oe");
    case U'ß': return QStringLiteral("ss");
    case U'Þ': return QStringLiteral("Th");
    case U'þ': return QStringLiteral("th");
    case U'Ð': return QStringLiteral("D");
    case U'ð': return QStringLiteral("d");
    case U'€': return QStringLiteral("EUR");
    case U'‘': case U'’': case U'‚': case U'′': return QStringLiteral("'");
    case U'“': case U'”': case U'„': case U'″': case U'«': case U'»': return QStringLiteral("\"");
    case U'‹': return QStringLiteral("<");
    case U'›': return QStringLiteral(">");
    case U'–': case U'—': case U'‐': case U'‑': case U'−': return QStringLiteral("-");
    case U'…': return QStringLiteral("...");
    case U'•': case U'·': return QStringLiteral("*");
    case U'\u00A0': case U'\u2009': case U'\u202F': return QStringLiteral(" ");
    default: return {};
    }
}

// The nearest form of one character that `encoding` holds, tried in turn:
// the character without its accents (its compatibility decomposition with
// the combining marks dropped), the letter's usual spelling, each of those
// with accents dropped again, and "?".
QString nearestOf(char32_t c, TextEncoding encoding)
{
    // An accent typed on its own has no letter to stay with.
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
        return {};
    const QString whole = QString::fromUcs4(&c, 1);
    QString stripped;
    // Full decomposition splits a letter from its accents: "é" becomes "e" and U+0301, and
    // dropping the mark leaves "e".
    for (const QChar part : whole.normalized(QString::NormalizationForm_KD)) {
        if (part.category() != QChar::Mark_NonSpacing && part.category() != QChar::Mark_Enclosing)
            stripped += part;
    }
    // A character that does not decompose, such as "ł", comes out equal to `whole` and must go on
    // to the spelling table.
    if (!stripped.isEmpty() && stripped != whole && platform::canHold(encoding, stripped))
        return stripped;
    // Some decompositions still hold a character the code page lacks, each
    // of which has a spelling of its own ("ǅ" → "Dž" → "Dz").
    if (!stripped.isEmpty() && stripped != whole) {
        // The recursion goes one level deep: the parts are already fully decomposed, so each ends
        // at its spelling or at "?". For ASCII, "ǿ" strips to "ø", which is not held, and the
        // nested call spells it "o".
        QString spelt;
        for (const char32_t part : stripped.toUcs4())
            spelt += platform::canHold(encoding, QString::fromUcs4(&part, 1)) ? QString::fromUcs4(&part, 1)
                                                                               : nearestOf(part, encoding);
        return spelt;
    }
    const QString replacement = replacementOf(c);
    if (!replacement.isEmpty() && platform::canHold(encoding, replacement))
        return replacement;
    return QStringLiteral("?");
}

} // namespace

QString declaredCharset(QStringView page)
{
    // The word boundary keeps out longer tag names that merely begin with "meta".
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Fits both the short form, charset="utf-8", and the older content="text/html; charset=utf-8",
    // where the label has no quote of its own. The label ends at a quote, blank, semicolon, slash
    // or closing bracket.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([^\"'\\s;/>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto tags = meta.globalMatch(page);
    while (tags.hasNext()) {
        // Meta tags without a charset are passed over, and the first label found wins even if a
        // later tag names another.
        const QRegularExpressionMatch found = charset.match(tags.next().capturedView());
        if (found.hasMatch())
            return found.captured(1).toLower();
    }
    // classify turns this empty answer into Declared::None.
    return {};
}

PackageCharset packageCharset(const QString &workingFolder)
{
    PackageCharset result;
    // Also stands when the ini file is missing or holds no Unicode form.
    TextEncoding ini = TextEncoding::Windows1252;
    if (const auto text = readText(workingFolder, contentIniName); text && isUnicodeFile(text->encoding))
        ini = TextEncoding::Utf8;

    // Without a page the widest encoding stands here, so the ini file alone decides the result.
    TextEncoding page = TextEncoding::Utf8;
    if (const auto text = readText(workingFolder, flavorHtmName)) {
        const Declared declared = classify(declaredCharset(text->text));
        // These two are not opposites: for a page of plain ASCII both are false, and the label
        // then settles the case.
        const bool unicodeBytes = isUnicodeFile(text->encoding);
        const bool eightBit = text->encoding == TextEncoding::Windows1252;
        switch (declared) {
        case Declared::Other:
            // ASCII is the common ground with a code page that is not written here.
            page = TextEncoding::Ascii;
            break;
        case Declared::Unicode:
            // When label and bytes contradict each other, one reader may follow the label and
            // another the bytes, so only ASCII reads the same to both. A plain ASCII page labelled
            // utf-8 has no such conflict and gets Utf8.
            page = eightBit ? TextEncoding::Ascii : TextEncoding::Utf8;
            // Set for a Unicode label whatever the bytes are, even where `page` has just been
            // narrowed to Ascii.
            result.pageAsciiBecomes = TextEncoding::Utf8;
            break;
        case Declared::Western:
            page = unicodeBytes ? TextEncoding::Ascii : TextEncoding::Windows1252;
            break;
        case Declared::None:
            // With no label the bytes decide; plain ASCII counts as Windows1252 here.
            page = unicodeBytes ? TextEncoding::Utf8 : TextEncoding::Windows1252;
            break;
        }
    }
    // One text must fit both files, so the narrower wins: an ini file in Utf8 (2) and a page
    // limited to Ascii (0) give Ascii. On a tie both are the same encoding.
    result.holds = breadth(ini) <= breadth(page) ? ini : page;
    return result;
}

QString charactersNotHeld(QStringView text, TextEncoding encoding)
{
    // Goes by whole code points, so a character outside the basic plane is not split in two. Each
    // missing one is listed once, in order of first appearance: for Windows1252, "Łódź, Łeba"
    // gives "Łź".
    QList<char32_t> seen;
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!platform::canHold(encoding, one) && !seen.contains(c)) {
            seen.append(c);
            missing += one;
        }
    }
    return missing;
}

QString nearestForm(QStringView text, TextEncoding encoding)
{
    QString nearest;
    // Composed first, so that a letter typed with a separate accent
    // ("z" + U+0301) keeps its letter.
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    // Held characters pass through and the others are replaced one by one: for Windows1252, "Łódź"
    // becomes "Lódz", as "ó" is held. The length may change, since "€" can become "EUR" and a
    // stray accent vanishes.
    for (const char32_t c : composed.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        nearest += platform::canHold(encoding, one) ? one : nearestOf(c, encoding);
    }
    return nearest;
}

QString describeCharacters(QStringView characters)
{
    QStringList parts;
    for (const char32_t c : characters.toUcs4()) {
        // At least four hex digits, padded with zeros: "ł" gives U+0142, while larger code points
        // keep all their digits.
        const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
        const QChar::Category category = QChar::category(c);
        // Characters that would show as nothing, or join onto their neighbour as an accent does,
        // are given by code alone: "Ł" and a no-break space read "Ł (U+0141), U+00A0".
        const bool visible = category != QChar::Other_Control && category != QChar::Other_Format
            && category != QChar::Separator_Space && category != QChar::Mark_NonSpacing;
        parts << (visible ? QString::fromUcs4(&c, 1) + QStringLiteral(" (") + code + u')' : code);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace content
