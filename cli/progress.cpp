#include "cli/progress.h"

#include "cli/console.h"
#include "platform/files/signalcleanup.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {

namespace {

// The bar is as wide as the terminal allows, up to this.
constexpr int widestBar = 60;
constexpr int narrowestBar = 4;

// Back to the line's start and erase it, so the next text starts clean.
constexpr char eraseLine[] = "\r\x1b[K";

void writeRaw(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Asked at every drawing, so that the bar follows the terminal's size.
int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

BatchProgress::BatchProgress(int total, bool terminal)
    : m_total(total)
    , m_terminal(terminal)
{
    if (m_terminal) {
        platform::setSignalFarewell(STDOUT_FILENO, eraseLine);
        drawBar();
    }
}

BatchProgress::~BatchProgress()
{
    if (m_terminal) {
        clearBar();
        platform::setSignalFarewell(-1, nullptr);
    }
}

bool BatchProgress::stdoutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

void BatchProgress::finished(const QString &line, const QString &error)
{
    const std::lock_guard lock(m_mutex);
    ++m_done;
    if (m_terminal)
        clearBar();
    const QString counter = QStringLiteral("[%1/%2] ").arg(m_done).arg(m_total);
    if (!line.isEmpty())
        printOut(m_terminal ? line : counter + line);
    if (!error.isEmpty())
        printError(error);
    if (m_terminal)
        drawBar();
}

void BatchProgress::drawBar()
{
    // The last three columns stay free: a line that fills the last one
    // wraps on many terminals, and so does the "^C" the terminal echoes
    // after the bar on Ctrl-C; the erasure would then clear only the
    // wrapped part and leave the bar behind.
    const int columns = terminalColumns() - 3;
    const QString count = QStringLiteral("%1/%2").arg(m_done).arg(m_total);
    const int width = std::min(widestBar, columns - int(count.size()) - 3);
    if (width < narrowestBar) {
        writeRaw(u'\r' + count.left(std::max(0, columns)));
        return;
    }
    const int filled = m_total > 0 ? m_done * width / m_total : width;
    writeRaw(QStringLiteral("\r[%1%2] %3").arg(QString(filled, u'#'), QString(width - filled, u'.'), count));
}

void BatchProgress::clearBar()
{
    writeRaw(QString::fromLatin1(eraseLine));
}

} // namespace cli
