/*
 * Routes warnings to the message object in force and builds some of the texts they carry. The
 * lookup tries the calling thread's override first, then the process-wide object, then a recording
 * default created on first use. Neither pointer owns its object, so whatever is installed must
 * outlive its use.
 */
#include "cabinet/cabinetmessages.h"

#include <QCoreApplication>
#include <cstring>

namespace {

RecordingCabinetMessages &defaultMessages()
{
    static RecordingCabinetMessages messages;
    return messages;
}

CabinetMessages *g_messages = nullptr;
thread_local CabinetMessages *t_messages = nullptr;

} // namespace

void RecordingCabinetMessages::showWarning(const QString &caption, const QString &text)
{
    m_messages << caption + QStringLiteral(": ") + text;
}

void setCabinetMessages(CabinetMessages *messages)
{
    g_messages = messages;
}

CabinetMessages &cabinetMessages()
{
    if (t_messages)
        return *t_messages;
    return g_messages ? *g_messages : defaultMessages();
}

ThreadCabinetMessages::ThreadCabinetMessages(CabinetMessages &messages)
    : m_previous(t_messages)
{
    t_messages = &messages;
}

ThreadCabinetMessages::~ThreadCabinetMessages()
{
    // Putting the saved pointer back lets overrides nest, provided they end in reverse order on
    // the thread that created them.
    t_messages = m_previous;
}

QStringList boundedList(const QStringList &items, qsizetype limit)
{
    if (items.size() <= limit)
        return items;
    QStringList shown = items.first(limit);
    // With a limit of 20, 23 items give 20 names and "and 3 more.", so a shortened list has limit
    // + 1 entries.
    shown << QCoreApplication::translate("TCABFile", "and %1 more.").arg(items.size() - limit);
    return shown;
}

void ReportSystemError(int code)
{
    if (code == 0)
        return;
    // The GNU strerror_r returns the text, which may or may not live in the
    // buffer; either way it is valid until the next call.
    char buffer[1025];
    const char *text = strerror_r(code, buffer, sizeof buffer);
    cabinetMessages().showWarning(QCoreApplication::translate("TCABFile", "Error"), QString::fromLocal8Bit(text));
}
