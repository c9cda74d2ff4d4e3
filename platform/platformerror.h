#pragma once
// The error that a platform service raises where the Windows service it stands
// in for raised one (an INI or registry write that fails).  It carries only its
// message; the application shows it in its standard error box.
#include <QString>
#include <stdexcept>

namespace platform {

class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
