#pragma once
// A shell "open" that records each request instead of starting a viewer.
#include "platform/desktop/shellopen.h"

#include <QString>
#include <vector>

class RecordingShellOpener : public platform::ShellOpener
{
public:
    struct Call
    {
        QString path;
        quintptr ownerWindow;
    };

    bool open(const QString &path, quintptr ownerWindow) override
    {
        m_calls.push_back({path, ownerWindow});
        return m_succeed;
    }

    const std::vector<Call> &calls() const { return m_calls; }
    // Answers as the desktop would once it has decided.
    void answer(const platform::HandOverAnswer &answer) const { tell(answer); }
    void failNext(bool fail) { m_succeed = !fail; }

private:
    std::vector<Call> m_calls;
    bool m_succeed = true;
};
