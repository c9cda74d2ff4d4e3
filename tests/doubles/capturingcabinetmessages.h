#pragma once
// Captures what the cabinet component would show the user, in place of the
// application's message boxes, for as long as the object lives.
#include "cabinet/cabinetmessages.h"

#include <QString>
#include <vector>

class CapturingCabinetMessages : public CabinetMessages
{
public:
    struct Message
    {
        QString caption;
        QString text;
    };

    CapturingCabinetMessages() { setCabinetMessages(this); }
    ~CapturingCabinetMessages() override { setCabinetMessages(nullptr); }
    CapturingCabinetMessages(const CapturingCabinetMessages &) = delete;
    CapturingCabinetMessages &operator=(const CapturingCabinetMessages &) = delete;

    void showWarning(const QString &caption, const QString &text) override { messages.push_back({caption, text}); }

    std::vector<Message> messages;
};
