#pragma once
// Lines of a text file as the INI and registry editors see them: a line ends
// at CR LF, LF or a lone CR, and the ends are kept apart from the text so
// that an edit can leave every other byte where it was.
#include <QString>
#include <vector>

namespace platform {

struct TextLine
{
    qsizetype begin;
    qsizetype end;  // where the line's text ends
    qsizetype next; // after its line end; equals `end` on a last line without one
};

std::vector<TextLine> splitTextLines(const QString &text);

// The line end the text uses first, or `fallback` when it has none.
QString firstLineEnd(const QString &text, const QString &fallback);

// True when the text is empty or ends with a line end.
bool endsWithLineEnd(const QString &text);

bool isBlank(QChar c); // space or tab, the blanks the Windows parsers skip
QStringView trimBlanks(QStringView text);

} // namespace platform
