#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace toolbars {

// The SQL of a user tool's file, or why there is none.
struct UserToolSql
{
    enum Status {
        Read,       // text holds the file's SQL without surrounding blanks and line breaks
        Missing,    // no file of that path
        Unreadable, // the path exists but cannot be read as a file (rights, a folder)
        NotText,    // neither a byte-order mark nor valid UTF-8
    };
    Status status = Read;
    QString text;
};

// The text of the file's bytes: a byte-order mark selects UTF-8, UTF-16 or UTF-32 (little or big
// endian), otherwise the bytes must be valid UTF-8. No guessing of a legacy code page: the text
// is sent to the server as a command, and a wrong guess would change its data unseen.
std::optional<QString> DecodeSqlFileText(const QByteArray &bytes);

UserToolSql ReadUserToolSql(const QString &path);

} // namespace toolbars
