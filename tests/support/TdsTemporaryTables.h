#pragma once

#include "support/TdsSqlScanner.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace testsupport::tds {

// The temporary tables one session sees, checked as SQL Server checks them while a request runs: #name
// tables belong to the session, ##name tables to the server. A #table created by an RPC request
// (sp_executesql, sp_prepexec, sp_execute) is dropped when that request ends, as SQL Server drops the
// ones a procedure or sp_executesql created when it returns; one created by a plain batch lives as long
// as the session. A ##table lives until the session that created it ends. Names compare without regard
// to case, as in tempdb under the usual collations.
class TdsTemporaryTables
{
public:
    // ##tables in lower case, each with the index of the connection that created it.
    using SharedTables = QHash<QString, int>;

    struct Failure
    {
        int number = 0;
        int severity = 16;
        int state = 1;
        QString message;
    };

    explicit TdsTemporaryTables(int connection) : m_connection(connection) {}

    // A request begins; rpc says whether the #tables it creates end with it.
    void beginRequest(bool rpc);
    // Runs one statement of the request (kinds other than those of temporary tables pass): the error
    // SQL Server raises for it, if any. After an error the request stops, so the caller applies nothing
    // more of it.
    std::optional<Failure> apply(const TdsStatement &statement, SharedTables &shared);
    void endRequest();

    // A whole request: begin, its statements in order up to the first error, end.
    std::optional<Failure> run(const QString &sql, bool rpc, SharedTables &shared);

    // table: "#x" or "##x", any case.
    bool exists(const QString &table, const SharedTables &shared) const;
    // The ##tables of a session that ended go with it.
    static void sessionEnded(SharedTables &shared, int connection);

private:
    int m_connection;
    bool m_rpc = false;
    QSet<QString> m_tables;        // the session's own, in lower case
    QSet<QString> m_requestTables; // created by the running RPC request; they hide the session's own
    QHash<int, bool> m_conditions; // whether each IF of the running request held
};

} // namespace testsupport::tds
