#include "support/TdsTemporaryTables.h"

namespace testsupport::tds {

namespace {

bool isShared(const QString &table)
{
    return table.startsWith(QLatin1String("##"));
}

} // namespace

void TdsTemporaryTables::beginRequest(bool rpc)
{
    m_rpc = rpc;
    m_requestTables.clear();
    m_conditions.clear();
}

void TdsTemporaryTables::endRequest()
{
    m_requestTables.clear();
    m_conditions.clear();
    m_rpc = false;
}

bool TdsTemporaryTables::exists(const QString &table, const SharedTables &shared) const
{
    const QString key = table.toLower();
    if (isShared(key))
        return shared.contains(key);
    return m_requestTables.contains(key) || m_tables.contains(key);
}

void TdsTemporaryTables::sessionEnded(SharedTables &shared, int connection)
{
    shared.removeIf([connection](const SharedTables::iterator &it) { return it.value() == connection; });
}

std::optional<TdsTemporaryTables::Failure> TdsTemporaryTables::apply(const TdsStatement &statement,
                                                                     SharedTables &shared)
{
    using Kind = TdsStatement::Kind;
    for (const TdsStatement::Guard &guard : statement.guards) {
        if (m_conditions.value(guard.condition, true) != guard.holds)
            return std::nullopt; // the branch that did not run
    }
    const QString table = statement.table();
    switch (statement.kind) {
    case Kind::Condition:
        // Decided once, when the IF runs: its block may create or drop the table it tests.
        m_conditions.insert(statement.condition, exists(table, shared) == statement.exists);
        break;
    case Kind::CreateTable:
        if (isShared(table) ? shared.contains(table) : (m_rpc ? m_requestTables : m_tables).contains(table))
            return Failure{2714, 16, 6,
                           QStringLiteral("There is already an object named '%1' in the database.")
                               .arg(statement.parts.last())};
        if (isShared(table))
            shared.insert(table, m_connection);
        else
            (m_rpc ? m_requestTables : m_tables).insert(table);
        break;
    case Kind::DropTable:
    case Kind::DropTableIfExists:
        if (!exists(table, shared)) {
            if (statement.kind == Kind::DropTableIfExists)
                break;
            return Failure{3701, 11, 5,
                           QStringLiteral("Cannot drop the table '%1', because it does not exist or you do "
                                          "not have permission.")
                               .arg(statement.name)};
        }
        if (isShared(table))
            shared.remove(table);
        else if (!m_requestTables.remove(table))
            m_tables.remove(table);
        break;
    case Kind::TableReference:
        if (!exists(table, shared))
            return Failure{208, 16, 1, QStringLiteral("Invalid object name '%1'.").arg(statement.name)};
        break;
    case Kind::Use:
    case Kind::DateFormat:
    case Kind::ObjectReference:
        break;
    }
    return std::nullopt;
}

std::optional<TdsTemporaryTables::Failure> TdsTemporaryTables::run(const QString &sql, bool rpc,
                                                                   SharedTables &shared)
{
    beginRequest(rpc);
    std::optional<Failure> failure;
    for (const TdsStatement &statement : TdsSqlScanner::scan(sql)) {
        failure = apply(statement, shared);
        if (failure)
            break;
    }
    endRequest();
    return failure;
}

} // namespace testsupport::tds
