#pragma once

#include <QString>

#include <stdexcept>

namespace about {

// A help document that cannot be read: not a word-processor document, damaged, too large or
// malformed. The message is meant for the user and is already translated.
class DocumentError : public std::runtime_error
{
public:
    explicit DocumentError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace about
