#include "support/TdsServerState.h"

#include "support/StatementLog.h"

#include <algorithm>

namespace testsupport::tds {

std::optional<TdsReply> TdsServerState::findReply(const TdsRequest &request) const
{
    TdsResponder responder;
    {
        std::lock_guard lock(mutex);
        const QString &text = request.sql;
        const auto rule = std::find_if(rules.cbegin(), rules.cend(), [&](const Rule &r) {
            return r.pattern.pattern().isEmpty() ? text.contains(r.contains)
                                                 : r.pattern.match(text).hasMatch();
        });
        if (rule == rules.cend())
            return std::nullopt;
        if (!rule->responder)
            return rule->reply;
        responder = rule->responder;
    }
    // Called without the lock, so that a responder may look at the server's log.
    return responder(request);
}

void TdsServerState::record(const TdsRequest &request)
{
    StatementLog::recordInEnvironment(request);
    std::lock_guard lock(mutex);
    requests.append(request);
}

int TdsServerState::addConnection()
{
    std::lock_guard lock(mutex);
    connectionRecords.append(TdsConnectionRecord());
    return int(connectionRecords.size() - 1);
}

TlsIdentity TdsServerState::certificateFor(int connection) const
{
    std::lock_guard lock(mutex);
    if (certificates.isEmpty())
        return {};
    return certificates.at(qMin(qsizetype(connection), certificates.size() - 1));
}

QString TdsServerState::knownDatabase(const QString &name) const
{
    std::lock_guard lock(mutex);
    for (const QString &database : databases) {
        if (database.compare(name, Qt::CaseInsensitive) == 0)
            return database;
    }
    return {};
}

} // namespace testsupport::tds
