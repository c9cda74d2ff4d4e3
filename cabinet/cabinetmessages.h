#pragma once
// How the cabinet component speaks to the user without knowing about
// windows: the application installs an implementation that shows a real
// message box; until then (and in headless use) messages are only recorded.
#include <QString>
#include <QStringList>

class CabinetMessages
{
public:
    virtual ~CabinetMessages() = default;
    // A modal message box with no owner window, the given caption, an OK
    // button and the warning icon.  Returns when the user has closed it.
    virtual void showWarning(const QString &caption, const QString &text) = 0;
};

// The default: keeps every message (caption and text joined by ": ") and
// shows nothing.
class RecordingCabinetMessages : public CabinetMessages
{
public:
    void showWarning(const QString &caption, const QString &text) override;
    QStringList messages() const { return m_messages; }

private:
    QStringList m_messages;
};

// The process-wide seam.  The installed object is not owned; passing nullptr
// puts the recording default back.
void setCabinetMessages(CabinetMessages *messages);
CabinetMessages &cabinetMessages();

// Installs `messages` for the calling thread only, for its lifetime, ahead of
// the process-wide seam: a worker that reads many packages in the background
// keeps their warnings to itself instead of raising boxes from its thread.
class ThreadCabinetMessages
{
public:
    explicit ThreadCabinetMessages(CabinetMessages &messages);
    ~ThreadCabinetMessages();
    ThreadCabinetMessages(const ThreadCabinetMessages &) = delete;
    ThreadCabinetMessages &operator=(const ThreadCabinetMessages &) = delete;

private:
    CabinetMessages *m_previous;
};

// Shows the system's text for an errno-style code in a box captioned
// "Error"; does nothing for 0.
void ReportSystemError(int code);

// How many names a message lists before it says how many more there are.
inline constexpr qsizetype listedNamesLimit = 20;

// The first `limit` items, followed by "and N more." when there are more, so
// that a message box stays on the screen whatever a package holds.
QStringList boundedList(const QStringList &items, qsizetype limit = listedNamesLimit);
