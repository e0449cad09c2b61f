#pragma once

#include <QString>

#include <stdexcept>

namespace search {

// A script file that the search could not open or read. The window turns it into a message that
// names the file.
class DiskFileError : public std::runtime_error
{
public:
    DiskFileError(const QString &path, const QString &reason)
        : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()), m_path(path),
          m_reason(reason)
    {
    }
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

} // namespace search
