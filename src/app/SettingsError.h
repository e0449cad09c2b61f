#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A settings or password operation that failed; the message is ready to be shown.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace app
