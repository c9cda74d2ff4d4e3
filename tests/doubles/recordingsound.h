#pragma once
// Sound commands recorded instead of played; each answers a chosen code.
#include "platform/sound/mcisound.h"

#include <QStringList>

class RecordingMciSound : public platform::MciSound
{
public:
    uint32_t sendString(const QString &command) override
    {
        m_commands << command;
        return m_answer;
    }

    const QStringList &commands() const { return m_commands; }
    void answer(uint32_t code) { m_answer = code; }

private:
    QStringList m_commands;
    uint32_t m_answer = platform::mciNoError;
};
