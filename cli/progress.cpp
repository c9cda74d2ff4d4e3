#include "cli/progress.h"

#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

constexpr int barWidth = 30;

void writeRaw(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

BatchProgress::BatchProgress(int total, bool terminal)
    : m_total(total)
    , m_terminal(terminal)
{
    if (m_terminal)
        drawBar();
}

BatchProgress::~BatchProgress()
{
    if (m_terminal)
        clearBar();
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
    const int filled = m_total > 0 ? m_done * barWidth / m_total : barWidth;
    writeRaw(QStringLiteral("\r[%1%2] %3/%4")
                 .arg(QString(filled, u'#'), QString(barWidth - filled, u'.'))
                 .arg(m_done)
                 .arg(m_total));
}

void BatchProgress::clearBar()
{
    // Back to the line's start and erase it, so the next text starts clean.
    writeRaw(QStringLiteral("\r\x1b[K"));
}

} // namespace cli
