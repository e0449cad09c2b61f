#include "support/TdsServerState.h"

#include "support/CatalogCaseCheck.h"
#include "support/StatementLog.h"

#include <algorithm>

namespace testsupport::tds {

std::optional<TdsReply> TdsServerState::findReply(const TdsRequest &request) const
{
    if (std::optional<TdsReply> fault = CatalogCaseCheck::faultReply(*this, request))
        return fault;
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
    static const QStringList system{QStringLiteral("master"), QStringLiteral("tempdb"),
                                    QStringLiteral("model"), QStringLiteral("msdb")};
    std::lock_guard lock(mutex);
    for (const QStringList &list : {databases, system}) {
        for (const QString &database : list) {
            if (database.compare(name, Qt::CaseInsensitive) == 0)
                return database;
        }
    }
    return {};
}

bool TdsServerState::acceptsLogin(const QString &name, const QString &secret) const
{
    std::lock_guard lock(mutex);
    if (name.compare(user, Qt::CaseInsensitive) == 0)
        return secret == password;
    return std::any_of(otherLogins.cbegin(), otherLogins.cend(), [&](const auto &login) {
        return name.compare(login.first, Qt::CaseInsensitive) == 0 && secret == login.second;
    });
}

QString TdsServerState::passwordOf(const QString &name) const
{
    std::lock_guard lock(mutex);
    if (name.compare(user, Qt::CaseInsensitive) == 0)
        return password;
    for (const auto &login : otherLogins) {
        if (name.compare(login.first, Qt::CaseInsensitive) == 0)
            return login.second;
    }
    return {};
}

QStringList TdsServerState::deniedSelect(const QString &login, const QStringList &object) const
{
    std::lock_guard lock(mutex);
    for (const QStringList &denied : deniedSelects.value(login.toLower())) {
        if (denied.size() == object.size() && std::equal(denied.cbegin(), denied.cend(), object.cbegin(),
                                                         [](const QString &a, const QString &b) {
                                                             return a.compare(b, Qt::CaseInsensitive) == 0;
                                                         }))
            return denied;
    }
    return {};
}

} // namespace testsupport::tds
