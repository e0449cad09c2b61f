#pragma once

#include <QString>

#include <stdexcept>

namespace installer {

// A step of the installation failed; message() is the text shown after the installer's own
// "installation error" line.
class InstallError : public std::runtime_error
{
public:
    explicit InstallError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace installer
