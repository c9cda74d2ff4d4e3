/*
 * Rewrites an old HTML page as a standard UTF-8 document: presentational tags and attributes
 * become CSS, references are looked up among the package's files, and the scripts, remote pictures
 * and embedded players it recognises are left out and listed. One PageWriter makes a single pass:
 * write finds the next piece, readTag splits a tag, startTag gets CSS from style and the remaining
 * attributes from attributesOf, and endTag closes elements. The body is gathered apart from the
 * title, styles and body style, as these may turn up anywhere, and write joins them at the end.
 * Files are found through the caller's packageFile; packageFileNamed is a lookup by name in a
 * list.
 */
#include "content/standardpage.h"

#include "content/texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace content {
namespace {

// The value is already decoded here, so it has to be escaped again when it is written out. It is
// empty both for an attribute without a value and for one set to nothing.
struct Attribute
{
    QString name; // lower case
    QString value;
};

struct Tag
{
    QString name; // lower case
    bool end = false;
    QList<Attribute> attributes;

    // The first of several attributes with the same name counts. A missing attribute and an empty
    // one both give an empty string; has() tells them apart.
    QString value(const QString &attribute) const
    {
        for (const Attribute &a : attributes) {
            if (a.name == attribute)
                return a.value;
        }
        return {};
    }
    bool has(const QString &attribute) const
    {
        return std::any_of(attributes.begin(), attributes.end(), [&](const Attribute &a) { return a.name == attribute; });
    }
};

// The elements written as they are (their attributes still translated).
const QSet<QString> &standardElements()
{
    static const QSet<QString> names{
        "a",     "abbr",  "address", "article", "aside", "b",      "bdi",    "bdo",    "blockquote", "br",
        "caption", "cite", "code",   "col",     "colgroup", "dd",  "del",    "details", "dfn",      "div",
        "dl",    "dt",    "em",      "figcaption", "figure", "footer", "h1", "h2",     "h3",         "h4",
        "h5",    "h6",    "header",  "hr",      "i",     "img",    "ins",    "kbd",    "li",         "main",
        "map",   "area",  "mark",    "nav",     "ol",    "p",      "pre",    "q",      "s",          "samp",
        "section", "small", "span",  "strong",  "sub",   "summary", "sup",   "table",  "tbody",      "td",
        "tfoot", "th",    "thead",   "time",    "tr",    "u",      "ul",     "var",    "wbr",        "audio",
        "source", "video", "picture", "label"};
    return names;
}

const QSet<QString> &voidElements()
{
    // These never go on m_open: they have no end tag, so an entry there would use up depth and
    // have an end tag written for it later.
    static const QSet<QString> names{"br", "hr", "img", "wbr", "area", "col", "source"};
    return names;
}

// Attributes every standard element keeps as they are.
const QSet<QString> &keptAttributes()
{
    // "style" is not listed because style() has already put it into the CSS that attributesOf
    // writes after its loop.
    static const QSet<QString> names{"id",      "class",    "title",   "lang",     "dir",      "alt",
                                     "colspan", "rowspan",  "headers", "scope",    "span",     "start",
                                     "type",    "reversed", "shape",   "coords",   "datetime", "cite",
                                     "target",  "rel",      "usemap",  "controls", "loop",     "abbr"};
    return names;
}

// Elements left out with everything inside them.
const QSet<QString> &droppedWithContent()
{
    static const QSet<QString> names{"x-flavor", "script", "iframe", "frameset", "object", "applet", "noembed",
                                     "template"};
    return names;
}

// Elements whose text runs to their end tag, tags and all.
const QSet<QString> &rawTextElements()
{
    // write tests this set before droppedWithContent, so the contents of a script are passed over
    // as plain text, and a "<" in its code is not read as the start of a tag.
    static const QSet<QString> names{"script", "style", "title", "textarea", "xmp", "noembed", "template"};
    return names;
}

// Browsers stop nesting elements about here; a page nested deeper is
// written flat beyond it, so no end tag has more than this many to look at.
constexpr qsizetype deepestNesting = 512;
// No letter's style comes near this; a longer one is left out unread, as
// reading it would take as long as its author likes.
constexpr qsizetype longestStyle = 64 * 1024;

bool isRemote(const QString &reference)
{
    // Lower case first, since the scheme pattern below knows small letters only. Two slashes or
    // two backslashes at the start name another host without a scheme.
    const QString ref = reference.trimmed().toLower();
    if (ref.startsWith(QLatin1String("//")) || ref.startsWith(QLatin1String("\\\\")))
        return true;
    // Matches whatever looks like a scheme, so mailto:, data: and javascript: count as remote too.
    // The matched length includes the colon: "http:" is 5 and passes the test for more than 2,
    // "c:" is 2 and does not.
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*:"));
    const QRegularExpressionMatch m = scheme.match(ref);
    // A drive letter ("c:") is a local path, and not the package's either.
    return m.hasMatch() && m.capturedLength() > 2;
}

// A bare number is taken as pixels, so "10" gives "10px", while "50%" stays as it is. Anything
// else, a negative number included, gives an empty string, which style's add turns into no
// declaration.
QString cssLength(const QString &value)
{
    const QString v = value.trimmed();
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    if (number.match(v).hasMatch())
        return v + QStringLiteral("px");
    static const QRegularExpression length(QStringLiteral("^\\d+(\\.\\d+)?(%|px|em|pt)$"));
    return length.match(v).hasMatch() ? v : QString();
}

QString cssColour(const QString &value)
{
    const QString v = value.trimmed();
    static const QRegularExpression colour(QStringLiteral("^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{3,30})$"));
    if (colour.match(v).hasMatch())
        return v;
    // A hex colour without its "#", as the pages' day wrote them.
    static const QRegularExpression bare(QStringLiteral("^[0-9a-fA-F]{6}$"));
    return bare.match(v).hasMatch() ? u'#' + v : QString();
}

QString htmlEscaped(const QString &text)
{
    // This escapes the double quote but not the single one, so attributes have to be written in
    // double quotes, as they are throughout PageWriter.
    return text.toHtmlEscaped();
}

QString decodeAttribute(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand has to come last. "&amp;lt;" stands for the text "&lt;"; decoded first, it
    // would then be decoded a second time into "<".
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// Good for one page only: the body, the open elements and the lists of files and dropped parts
// build up in the members, and write does not clear them.
class PageWriter
{
public:
    explicit PageWriter(const PageReferences &references)
        : m_references(references)
        , m_packageFile(references.packageFile)
    {
    }

    StandardPage write(const QString &page, const QString &fallbackTitle);

private:
    qsizetype readTag(const QString &page, qsizetype at, Tag &tag) const;
    void startTag(const Tag &tag);
    void endTag(const QString &name);
    void text(const QString &text);
    QString style(const Tag &tag, const QString &element);
    QString attributesOf(const Tag &tag, const QString &element, QString css);
    QString css(const QString &text);
    // The reference the document uses for `reference`, or empty when it is
    // left out (and then said in `dropped` as `what`); `inStyle` for CSS.
    QString resolve(const QString &reference, const QString &what, bool inStyle = false);
    void drop(const QString &what)
    {
        // Each text is listed once, however often the page gives cause for it; texts that name
        // different references stay separate entries.
        if (!m_dropped.contains(what))
            m_dropped << what;
    }
    // Writes a start tag; false when it is left out for its depth (its
    // content stays, in the element around it).
    bool open(const QString &written, const QString &name)
    {
        // Void elements are written at any depth, since they do not add to the nesting.
        if (voidElements().contains(name)) {
            m_body += written;
            return true;
        }
        if (m_open.size() >= deepestNesting)
            return false;
        m_body += written;
        // Entered under the name it is written with. startTag changes the name and the count
        // afterwards when the page called the element something else.
        m_open.push_back({name, name});
        ++m_openCount[name];
        return true;
    }

    const PageReferences &m_references;
    // Refers into the caller's PageReferences, as m_references does, so that object has to outlive
    // the writer.
    const std::function<std::optional<QString>(const QString &)> &m_packageFile;
    QString m_title;
    QStringList m_styles;
    QString m_bodyStyle;
    QString m_bodyAttributes;
    QString m_body;
    struct Open
    {
        QString name;    // as the page names it, which its end tag names
        QString written; // as it was written (<center> as div)
    };
    QList<Open> m_open;            // elements written and not yet closed, innermost last
    QHash<QString, int> m_openCount; // of m_open by name: a stray end tag looks no further
    QList<QString> m_tablePadding; // the cell padding of each open table, innermost last
    QStringList m_dropped;
    // Filled by resolve with the names packageFile returned, each once and in the order first met.
    // Files named by embed or bgsound go to m_sounds instead.
    QStringList m_files;
    QStringList m_sounds;
};

// Returns the index after the closing ">", or the page's size when the page ends inside the tag.
// The caller must have made sure that a letter follows the "<" or "</", as write does with isTag,
// and must pass a fresh Tag, because attributes are appended and `end` is only ever set to true.
qsizetype PageWriter::readTag(const QString &page, qsizetype at, Tag &tag) const
{
    // At "<" or "</" followed by a letter.
    qsizetype i = at + 1;
    if (page.at(i) == u'/') {
        tag.end = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < page.size() && (page.at(i).isLetterOrNumber() || page.at(i) == u'-' || page.at(i) == u':'))
        ++i;
    tag.name = page.mid(nameStart, i - nameStart).toLower();
    while (i < page.size()) {
        // A slash between attributes is skipped like a space, so the one before the ">" of a
        // self-closed tag leaves no trace.
        while (i < page.size() && (page.at(i).isSpace() || page.at(i) == u'/'))
            ++i;
        if (i >= page.size())
            break;
        if (page.at(i) == u'>')
            return i + 1;
        const qsizetype attributeStart = i;
        while (i < page.size() && !page.at(i).isSpace() && page.at(i) != u'=' && page.at(i) != u'>'
               && page.at(i) != u'/')
            ++i;
        Attribute attribute{page.mid(attributeStart, i - attributeStart).toLower(), QString()};
        while (i < page.size() && page.at(i).isSpace())
            ++i;
        if (i < page.size() && page.at(i) == u'=') {
            ++i;
            while (i < page.size() && page.at(i).isSpace())
                ++i;
            if (i < page.size() && (page.at(i) == u'"' || page.at(i) == u'\'')) {
                const QChar quote = page.at(i);
                // Inside quotes a ">" belongs to the value. When the second quote is missing, the
                // value takes the rest of the page and the tag ends with it.
                const qsizetype close = page.indexOf(quote, i + 1);
                const qsizetype stop = close < 0 ? page.size() : close;
                attribute.value = page.mid(i + 1, stop - i - 1);
                i = close < 0 ? page.size() : close + 1;
            } else {
                const qsizetype valueStart = i;
                // Unlike an attribute name, an unquoted value does not stop at a slash, so
                // src=a/b.gif is read whole.
                while (i < page.size() && !page.at(i).isSpace() && page.at(i) != u'>')
                    ++i;
                attribute.value = page.mid(valueStart, i - valueStart);
            }
        }
        // A stray "=" gives an empty name. It and its value have been stepped over by now, which
        // keeps the loop moving, but they are not kept.
        if (!attribute.name.isEmpty())
            tag.attributes << Attribute{attribute.name, decodeAttribute(attribute.value)};
    }
    return page.size();
}

QString PageWriter::resolve(const QString &reference, const QString &what, bool inStyle)
{
    const QString ref = reference.trimmed();
    // An empty reference is left out without a note in m_dropped, as the page asked for nothing.
    if (ref.isEmpty())
        return {};
    const QString lower = ref.toLower();
    // This has to come before isRemote, which would take "data:" for a scheme like the others. SVG
    // is not let through here, since it can hold scripts, and so ends up among the remote
    // references.
    if (lower.startsWith(QLatin1String("data:image/")) && !lower.startsWith(QLatin1String("data:image/svg")))
        return ref;
    if (isRemote(ref)) {
        const bool script = lower.startsWith(QLatin1String("javascript:")) || lower.startsWith(QLatin1String("vbscript:"));
        drop(script ? translated(QT_TRANSLATE_NOOP("content", "a script in a link"))
                    : translated(QT_TRANSLATE_NOOP("content", "%1 from elsewhere (%2)")).arg(what, ref.left(80)));
        return {};
    }
    const std::optional<QString> file = m_packageFile(ref);
    if (!file) {
        // Both texts go into one arg call. With two calls in a row, the second would take a
        // percent sequence in the reference, such as the %20 in a%20b.gif, for a place to fill.
        drop(translated(QT_TRANSLATE_NOOP("content", "%1 the package does not hold (%2)")).arg(what, ref.left(80)));
        return {};
    }
    if (!m_files.contains(*file))
        m_files << *file;
    // forStyle may be unset, in which case CSS gets the same reference as an element. forElement
    // is called without such a test.
    return inStyle && m_references.forStyle ? m_references.forStyle(*file) : m_references.forElement(*file);
}

// CSS with each url() resolved, and what could run or reach out removed:
// IE's expression() and behaviours, Mozilla's bindings, @import.
QString PageWriter::css(const QString &text)
{
    // The size is counted in UTF-16 units, 65536 of them; a style of exactly that length is still
    // read.
    if (text.size() > longestStyle) {
        drop(translated(QT_TRANSLATE_NOOP("content", "a style too long to read")));
        return QString();
    }
    QString out = text;
    static const QRegularExpression active(
        QStringLiteral("[^;{}]*(expression\\s*\\(|behaviou?r\\s*:|-moz-binding)[^;{}]*;?"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern reaches from the previous ";" or brace to the next one, so the whole declaration
    // goes: "color: red; width: expression(f()); top: 0" becomes "color: red; top: 0".
    if (out.contains(active)) {
        drop(translated(QT_TRANSLATE_NOOP("content", "a script in a style")));
        out.remove(active);
    }
    static const QRegularExpression import(QStringLiteral("@import[^;]*;?"), QRegularExpression::CaseInsensitiveOption);
    // Imports are removed before the url() pass below; otherwise the address in one would be
    // resolved and reported as a picture.
    if (out.contains(import)) {
        drop(translated(QT_TRANSLATE_NOOP("content", "a style sheet from elsewhere")));
        out.remove(import);
    }
    static const QRegularExpression url(QStringLiteral("url\\(\\s*(['\"]?)([^'\")]*)\\1\\s*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype last = 0;
    // The text between two matches is copied unchanged and each url() is replaced, so "background:
    // url(x.gif)" becomes "background: none" when the package has no x.gif. `last` marks where the
    // copying goes on, and the tail is added after the loop.
    for (auto it = url.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        const QString resolved = resolve(m.captured(2), translated(QT_TRANSLATE_NOOP("content", "a picture")), true);
        result += resolved.isEmpty() ? QStringLiteral("none") : QStringLiteral("url('%1')").arg(resolved);
        last = m.capturedEnd();
    }
    result += out.mid(last);
    // Nothing in it may close the element it stands in.
    result.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return result;
}

// The presentational attributes of `tag` as CSS declarations.
QString PageWriter::style(const Tag &tag, const QString &element)
{
    // The order matters because a later declaration wins over an earlier one of the same property
    // in CSS: first the attributes in the page's order, then the cell padding of the table, and
    // the tag's own style last.
    QStringList declarations;
    // An empty value adds nothing, so the helpers can return an empty string for input they do not
    // accept.
    const auto add = [&](const QString &property, const QString &value) {
        if (!value.isEmpty())
            declarations << property + QStringLiteral(": ") + value;
    };
    for (const Attribute &a : tag.attributes) {
        const QString v = a.value.trimmed();
        if (a.name == u"bgcolor") {
            add(QStringLiteral("background-color"), cssColour(v));
        } else if (a.name == u"background" && !m_references.backgroundAttributes) {
            // Reached only without backgroundAttributes. With it, startTag or attributesOf writes
            // the picture as an attribute, and a declaration here would name it twice.
            const QString resolved = resolve(v, translated(QT_TRANSLATE_NOOP("content", "a background")), true);
            if (!resolved.isEmpty())
                add(QStringLiteral("background-image"), QStringLiteral("url('%1')").arg(resolved));
        } else if (a.name == u"text" && element == u"body") {
            add(QStringLiteral("color"), cssColour(v));
        } else if (a.name == u"color" && element == u"font") {
            add(QStringLiteral("color"), cssColour(v));
        } else if (a.name == u"face" && element == u"font") {
            QString face = v;
            // Only word characters, spaces, commas, dots and hyphens stay, so the value cannot end
            // its declaration: "'Comic Sans MS', Arial" becomes "Comic Sans MS, Arial".
            add(QStringLiteral("font-family"), face.remove(QRegularExpression(QStringLiteral("[^\\w ,.-]"))));
        } else if (a.name == u"size" && element == u"font") {
            static const char *const sizes[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
            bool ok = false;
            int size = v.toInt(&ok);
            // A signed size is relative to the default of 3: "+1" gives 4, which is "large", and
            // "-1" gives 2, which is "small". Unsigned sizes count from 1, so "3" is "medium", and
            // the clamp makes "10" the largest, "xxx-large".
            if (ok && (v.startsWith(u'+') || v.startsWith(u'-')))
                size += 3;
            if (ok)
                add(QStringLiteral("font-size"), QLatin1String(sizes[std::clamp(size, 1, 7) - 1]));
        } else if (element == u"body" && (a.name == u"leftmargin" || a.name == u"marginwidth")) {
            // As the preview's engine reads them (and WebKit's): each margin
            // attribute sets both sides of its axis; rightmargin and
            // bottommargin it does not read at all.
            add(QStringLiteral("margin-left"), cssLength(v));
            add(QStringLiteral("margin-right"), cssLength(v));
        } else if (element == u"body" && (a.name == u"topmargin" || a.name == u"marginheight")) {
            add(QStringLiteral("margin-top"), cssLength(v));
            add(QStringLiteral("margin-bottom"), cssLength(v));
        } else if (a.name == u"align") {
            const QString align = v.toLower();
            // The same attribute means different things by element: a picture or table set left or
            // right floats, a centred table gets automatic side margins, and for other elements it
            // aligns the text inside them.
            if (element == u"img" && (align == u"left" || align == u"right"))
                add(QStringLiteral("float"), align);
            else if (element == u"img")
                add(QStringLiteral("vertical-align"), align == u"center" ? QStringLiteral("middle") : align);
            else if (element == u"table" && align == u"center")
                declarations << QStringLiteral("margin-left: auto") << QStringLiteral("margin-right: auto");
            else if (element == u"table" && (align == u"left" || align == u"right"))
                add(QStringLiteral("float"), align);
            else if (align == u"left" || align == u"right" || align == u"center" || align == u"justify")
                add(QStringLiteral("text-align"), align);
        } else if (a.name == u"valign") {
            const QString align = v.toLower();
            if (align == u"top" || align == u"middle" || align == u"bottom" || align == u"baseline")
                add(QStringLiteral("vertical-align"), align);
        } else if ((a.name == u"width" || a.name == u"height") && element != u"img") {
            add(a.name, cssLength(v));
        } else if (a.name == u"border" && (element == u"img" || element == u"table")) {
            // A border attribute without a value counts as 1 and gives "1px solid"; "0" becomes
            // "0px" and is written as a plain 0 without a line style.
            const QString width = cssLength(v.isEmpty() ? QStringLiteral("1") : v);
            add(QStringLiteral("border"), width == u"0px" ? QStringLiteral("0") : width + QStringLiteral(" solid"));
        } else if (a.name == u"cellspacing" && element == u"table") {
            add(QStringLiteral("border-spacing"), cssLength(v));
        } else if (a.name == u"hspace") {
            add(QStringLiteral("margin-left"), cssLength(v));
            add(QStringLiteral("margin-right"), cssLength(v));
        } else if (a.name == u"vspace") {
            add(QStringLiteral("margin-top"), cssLength(v));
            add(QStringLiteral("margin-bottom"), cssLength(v));
        } else if (a.name == u"nowrap") {
            add(QStringLiteral("white-space"), QStringLiteral("nowrap"));
        } else if (a.name == u"clear" && element == u"br") {
            const QString clear = v.toLower();
            add(QStringLiteral("clear"), clear == u"all" ? QStringLiteral("both") : clear);
        }
    }
    // HTML sets cell padding on the table but CSS sets it on each cell, so the innermost open
    // table's value is repeated here. It is empty for a table without cellpadding, and add then
    // writes nothing.
    if ((element == u"td" || element == u"th") && !m_tablePadding.isEmpty())
        add(QStringLiteral("padding"), m_tablePadding.last());
    QString css = declarations.join(QStringLiteral("; "));
    const QString own = tag.value(QStringLiteral("style")).trimmed();
    if (!own.isEmpty())
        css = css.isEmpty() ? this->css(own) : css + QStringLiteral("; ") + this->css(own);
    return css;
}

QString PageWriter::attributesOf(const Tag &tag, const QString &element, QString css)
{
    // `css` came in by value because a picture's width or height may still be added to it; that is
    // why the style attribute is written after the loop.
    QString out;
    bool hasAlt = false;
    for (const Attribute &a : tag.attributes) {
        if (a.name.startsWith(QLatin1String("on"))) {
            drop(translated(QT_TRANSLATE_NOOP("content", "an event handler (%1)")).arg(a.name));
            continue;
        }
        QString value;
        if (a.name == u"src" || a.name == u"lowsrc" || a.name == u"dynsrc" || a.name == u"poster") {
            // The other three are left out without a note; only src is looked up.
            if (a.name != u"src")
                continue;
            value = resolve(a.value, element == u"img" ? translated(QT_TRANSLATE_NOOP("content", "a picture"))
                                                       : translated(QT_TRANSLATE_NOOP("content", "a sound")));
            if (value.isEmpty())
                continue;
        } else if (a.name == u"href") {
            const QString lower = a.value.trimmed().toLower();
            if (lower.startsWith(QLatin1String("javascript:")) || lower.startsWith(QLatin1String("vbscript:"))
                || lower.startsWith(QLatin1String("data:"))) {
                drop(translated(QT_TRANSLATE_NOOP("content", "a script in a link")));
                continue;
            }
            // A link is followed only when the reader asks; a link into the
            // package goes to its part, as a picture does.
            value = isRemote(a.value) || a.value.startsWith(u'#') ? a.value : m_packageFile(a.value).has_value()
                        ? resolve(a.value, translated(QT_TRANSLATE_NOOP("content", "a linked file")))
                        : QString();
            // Empty when the link names a file the package does not hold. Asking packageFile
            // before resolve keeps that case out of m_dropped; the link's text stays, without its
            // href.
            if (value.isEmpty())
                continue;
        } else if (a.name == u"background" && m_references.backgroundAttributes
                   && (element == u"body" || element == u"table" || element == u"td" || element == u"th")) {
            value = resolve(a.value, translated(QT_TRANSLATE_NOOP("content", "a background")));
            if (value.isEmpty())
                continue;
        } else if (a.name == u"name" && element == u"a") {
            // An old named anchor becomes an id, so that links to "#name" still find their place.
            // An id the tag already has is kept, as an element can have only one.
            if (!tag.has(QStringLiteral("id")))
                out += QStringLiteral(" id=\"%1\"").arg(htmlEscaped(a.value));
            continue;
        } else if ((a.name == u"width" || a.name == u"height") && element == u"img") {
            static const QRegularExpression digits(QStringLiteral("^\\d+$"));
            // HTML takes only whole numbers here: "120" stays an attribute, while "50%" moves into
            // the CSS as "width: 50%". style() leaves width and height of pictures alone for this
            // reason.
            if (!digits.match(a.value.trimmed()).hasMatch()) {
                const QString length = cssLength(a.value);
                if (!length.isEmpty())
                    css += (css.isEmpty() ? QString() : QStringLiteral("; ")) + a.name + QStringLiteral(": ") + length;
                continue;
            }
            value = a.value.trimmed();
        } else if (keptAttributes().contains(a.name)) {
            value = a.value;
        } else {
            continue; // presentational (in `css` now) or not standard
        }
        if (a.name == u"alt")
            hasAlt = true;
        // The two-argument arg fills both places in one pass, so a "%1" inside the value is left
        // as it is.
        out += QStringLiteral(" %1=\"%2\"").arg(a.name, htmlEscaped(value));
    }
    // An empty alt marks the picture as having nothing to say; without one, a screen reader may
    // read out the file name.
    if (element == u"img" && !hasAlt)
        out += QStringLiteral(" alt=\"\"");
    if (!css.isEmpty())
        out += QStringLiteral(" style=\"%1\"").arg(htmlEscaped(css));
    return out;
}

void PageWriter::startTag(const Tag &tag)
{
    const QString &name = tag.name;
    if (name == u"body") {
        // The body tag is not written here but kept for write, which puts it after the head. It
        // never enters m_open, so the page's own end tag for it finds no count and is ignored.
        m_bodyStyle = style(tag, name);
        if (m_references.backgroundAttributes && tag.has(QStringLiteral("background"))) {
            const QString background =
                resolve(tag.value(QStringLiteral("background")), translated(QT_TRANSLATE_NOOP("content", "a background")));
            if (!background.isEmpty())
                m_bodyAttributes = QStringLiteral(" background=\"%1\"").arg(htmlEscaped(background));
        }
        for (const Attribute &a : tag.attributes) {
            if (a.name.startsWith(QLatin1String("on")))
                drop(translated(QT_TRANSLATE_NOOP("content", "an event handler (%1)")).arg(a.name));
        }
        return;
    }
    // Only the tags of these go. Text and elements between them are still written, and their end
    // tags are ignored because nothing was opened under their names.
    if (name == u"html" || name == u"head" || name == u"meta" || name == u"base" || name == u"link"
        || name == u"param" || name == u"form" || name == u"input" || name == u"button" || name == u"select"
        || name == u"option" || name == u"frame" || name == u"noscript") {
        if (name == u"link" && isRemote(tag.value(QStringLiteral("href"))))
            drop(translated(QT_TRANSLATE_NOOP("content", "a style sheet from elsewhere")));
        if (name == u"meta" && tag.value(QStringLiteral("http-equiv")).compare(u"refresh", Qt::CaseInsensitive) == 0)
            drop(translated(QT_TRANSLATE_NOOP("content", "an automatic reload")));
        if (name == u"frame")
            drop(translated(QT_TRANSLATE_NOOP("content", "active content (%1)")).arg(name));
        return;
    }
    // No player is written, but a sound the package holds is still passed on in `sounds`, once per
    // file, for the caller to use.
    if (name == u"embed" || name == u"bgsound") {
        if (const std::optional<QString> sound = m_packageFile(tag.value(QStringLiteral("src")));
            sound && !m_sounds.contains(*sound))
            m_sounds << *sound;
        drop(name == u"bgsound" ? translated(QT_TRANSLATE_NOOP("content", "the background sound's player"))
                                : translated(QT_TRANSLATE_NOOP("content", "active content (%1)")).arg(name));
        return;
    }
    // The pages' day's presentational elements, as what they stand for.
    QString element = name;
    QString css = style(tag, name);
    if (name == u"center") {
        element = QStringLiteral("div");
        css = QStringLiteral("text-align: center") + (css.isEmpty() ? QString() : QStringLiteral("; ") + css);
    } else if (name == u"font" || name == u"blink" || name == u"marquee") {
        element = QStringLiteral("span");
    } else if (name == u"nobr") {
        element = QStringLiteral("span");
        css = QStringLiteral("white-space: nowrap");
    } else if (!standardElements().contains(name)) {
        return; // a private marker or an unknown element: its text stays
    }
    // A void element returns here too: it is not on m_open, so m_open.last() below would be the
    // element around it.
    if (!open(u'<' + element + attributesOf(tag, element, css) + u'>', element) || voidElements().contains(element))
        return;
    // Written as another element, it is closed by the page's own end tag.
    if (element != name) {
        // The count moves along with the name, since endTag relies on both agreeing. A centred
        // block is written as a div but listed as "center", so an end tag for a div inside it does
        // not close it by mistake.
        --m_openCount[element];
        ++m_openCount[name];
        m_open.last().name = name;
    }
    // One entry for each table on m_open, even an empty one: endTag removes one per table closed,
    // and a nested table without cellpadding must not pass on the outer table's value.
    if (name == u"table")
        m_tablePadding << cssLength(tag.value(QStringLiteral("cellpadding")));
}

void PageWriter::endTag(const QString &name)
{
    // Without this test, each stray end tag would walk the whole of m_open for nothing.
    if (m_openCount.value(name) == 0)
        return; // nothing of that name is open
    // The innermost open element of that name closes, and every element
    // opened inside it and left open with it.
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        if (m_open.at(i).name != name)
            continue;
        // With div, b and i open, an end tag for b writes the end tags of i and b and leaves the
        // div open. The page's later end tag for i then finds a count of 0 and is ignored.
        while (m_open.size() > i) {
            const Open closing = m_open.takeLast();
            --m_openCount[closing.name];
            m_body += QStringLiteral("</") + closing.written + u'>';
            if (closing.name == u"table" && !m_tablePadding.isEmpty())
                m_tablePadding.removeLast();
        }
        return;
    }
}

void PageWriter::text(const QString &text)
{
    // Appended unescaped, because it is HTML already: entities such as &nbsp; have to stay as they
    // are.
    m_body += text;
}

StandardPage PageWriter::write(const QString &page, const QString &fallbackTitle)
{
    qsizetype i = 0;
    int skipping = 0; // depth inside an element left out with its content
    QString skippedName;
    while (i < page.size()) {
        const qsizetype lt = page.indexOf(u'<', i);
        if (lt < 0) {
            if (!skipping)
                text(page.mid(i));
            break;
        }
        if (lt > i && !skipping)
            text(page.mid(i, lt - i));
        i = lt;
        // Comments are tested before the "<!" case below, since a comment may hold a ">" that does
        // not end it. An unclosed comment takes the rest of the page.
        if (page.mid(i, 4) == u"<!--") {
            const qsizetype close = page.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? page.size() : close + 3;
            continue;
        }
        if (i + 1 < page.size() && (page.at(i + 1) == u'!' || page.at(i + 1) == u'?')) {
            const qsizetype close = page.indexOf(u'>', i);
            i = close < 0 ? page.size() : close + 1;
            continue;
        }
        const bool isTag = i + 1 < page.size()
            && (page.at(i + 1).isLetter() || (page.at(i + 1) == u'/' && i + 2 < page.size() && page.at(i + 2).isLetter()));
        // A "<" that starts no tag, as in "a < b", is written as an entity, and reading goes on
        // one character later.
        if (!isTag) {
            if (!skipping)
                m_body += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        Tag tag;
        i = readTag(page, i, tag);
        // Elements of the same name may be nested, so they are counted: two objects, one inside
        // the other, go 1, 2, 1, 0, and text is written again only after the outer one ends.
        // Without an end tag, the rest of the page is left out.
        if (skipping) {
            if (tag.name == skippedName)
                skipping += tag.end ? -1 : 1;
            continue;
        }
        if (tag.end) {
            endTag(tag.name);
            continue;
        }
        if (rawTextElements().contains(tag.name)) {
            // Runs to its end tag whatever it holds.
            static QHash<QString, QRegularExpression> ends;
            if (!ends.contains(tag.name))
                ends.insert(tag.name, QRegularExpression(QStringLiteral("</%1\\s*>").arg(tag.name),
                                                         QRegularExpression::CaseInsensitiveOption));
            // The search starts after the start tag. With no end tag, the element runs to the end
            // of the page.
            const QRegularExpressionMatch end = ends.value(tag.name).match(page, i);
            const QString inside = page.mid(i, (end.hasMatch() ? end.capturedStart() : page.size()) - i);
            i = end.hasMatch() ? end.capturedEnd() : page.size();
            if (tag.name == u"style")
                m_styles << css(inside);
            else if (tag.name == u"title")
                m_title = inside.simplified();
            else if (tag.name == u"script")
                drop(translated(QT_TRANSLATE_NOOP("content", "a script")));
            else if (tag.name == u"textarea" || tag.name == u"xmp")
                m_body += QStringLiteral("<pre>") + inside.toHtmlEscaped() + QStringLiteral("</pre>");
            continue;
        }
        if (droppedWithContent().contains(tag.name)) {
            // x-flavor goes without a note; the others are listed by name.
            if (tag.name != u"x-flavor")
                drop(translated(QT_TRANSLATE_NOOP("content", "active content (%1)")).arg(tag.name));
            skipping = 1;
            skippedName = tag.name;
            continue;
        }
        startTag(tag);
    }
    // Each call closes the innermost open element of that name and what is inside it, so the list
    // shrinks every time. This relies on m_openCount matching m_open: with a count of 0, endTag
    // would return at once and the loop would not end.
    while (!m_open.isEmpty())
        endTag(m_open.first().name);

    StandardPage result;
    // The page's own title is HTML text already (entities and all); a title
    // given is plain text.
    QString title = m_title.isEmpty() ? htmlEscaped(fallbackTitle) : m_title;
    // Only the page's own title can still hold a "<" here, as the fallback has just been escaped.
    // The ampersands are left alone, or the title's entities would be escaped twice.
    title.replace(u'<', QLatin1String("&lt;"));
    result.html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
                      .arg(title);
    // Style blocks go into the head in the order they were met, even those the page had in its
    // body, so later rules still override earlier ones.
    for (const QString &s : std::as_const(m_styles))
        result.html += QStringLiteral("<style>\n") + s.trimmed() + QStringLiteral("\n</style>\n");
    const QString bodyStyle =
        m_bodyStyle.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(htmlEscaped(m_bodyStyle));
    result.html += QStringLiteral("</head>\n<body") + m_bodyAttributes + bodyStyle + QStringLiteral(">\n") + m_body.trimmed()
                   + QStringLiteral("\n</body>\n</html>\n");
    result.dropped = m_dropped;
    result.files = m_files;
    result.sounds = m_sounds;
    return result;
}

} // namespace

std::optional<QString> packageFileNamed(const QString &reference, const QStringList &files)
{
    // Decoding comes first, so that an encoded slash (%2F) is caught by the test for folders
    // below. With "photo 1.jpg" in the list, ".\Photo%201.JPG" becomes "Photo 1.JPG" and matches
    // it.
    QString name = QUrl::fromPercentEncoding(reference.trimmed().toUtf8());
    name.replace(u'\\', u'/');
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    // Only a bare file name can match. A path, a query or a fragment rules the reference out, so
    // "page.htm#top" finds nothing even when page.htm is in the list.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'?') || name.contains(u'#') || name == u"..")
        return std::nullopt;
    // Returns the name as the list spells it, not as the page does; if two differ only in case,
    // the first one wins.
    for (const QString &file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return file;
    }
    return std::nullopt;
}

StandardPage standardPage(const QString &page, const PageReferences &references, const QString &title)
{
    return PageWriter(references).write(page, title);
}

} // namespace content
