/*
 * Scans text for line ends and outer blanks without changing it, so the offsets and views handed
 * back hold only while the caller's string stays unaltered.
 */
#include "platform/files/textlines.h"

namespace platform {

std::vector<TextLine> splitTextLines(const QString &text)
{
    std::vector<TextLine> lines;
    qsizetype begin = 0;
    // Empty text gives no lines, and a final line end adds no empty line after it.
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        // Testing CR before LF makes CR LF one end: "a\r\nb" gives {0, 1, 3} and {3, 4, 4}.
        if (next < text.size() && text[next] == u'\r')
            ++next;
        if (next < text.size() && text[next] == u'\n')
            ++next;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

QString firstLineEnd(const QString &text, const QString &fallback)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] != u'\r' && text[at] != u'\n')
        ++at;
    if (at == text.size())
        return fallback;
    if (text[at] == u'\n')
        return QStringLiteral("\n");
    // A CR as the very last character counts as a lone CR.
    return at + 1 < text.size() && text[at + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
}

bool endsWithLineEnd(const QString &text)
{
    return text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // For all-blank text begin has already reached end, so this stops at once and the view is
    // empty.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace platform
