#pragma once

#include "support/TdsReply.h"

#include <QSet>
#include <QString>

#include <mutex>

namespace testsupport::tds {

// Keeps every distinct SQL text the scripted server receives as a file of its own, so that a
// parser independent of the server's pattern matching can read them after the tests: the server
// answers whatever its rules match and would let through text that SQL Server refuses.
//
// The files are named by the SHA-1 of the text (hex, ".sql"), written under a temporary name and
// renamed, so test processes running side by side share one folder without half-written files.
class StatementLog
{
public:
    explicit StatementLog(const QString &folder);
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // The process's log in the folder that MORVEX_STATEMENT_LOG names, or null when it names none.
    static StatementLog *fromEnvironment();
    // Hands the request to the process's log, if there is one.
    static void recordInEnvironment(const TdsRequest &request);

    // Writes the request's SQL text when it carries one (a batch, or the statement of
    // sp_executesql / sp_prepare / sp_prepexec) and it is not written yet.
    void record(const TdsRequest &request);
    // The file a text is kept in.
    QString filePath(const QString &sql) const;

private:
    void write(const QString &sql);

    const QString m_folder;
    std::mutex m_mutex;
    QSet<QString> m_written;
    bool m_warned = false;
};

} // namespace testsupport::tds
