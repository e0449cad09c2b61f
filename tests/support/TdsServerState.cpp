#include "support/TdsServerState.h"

namespace testsupport::tds {

std::optional<TdsReply> TdsServerState::findReply(const QString &text) const
{
    std::lock_guard lock(mutex);
    for (const Rule &rule : rules) {
        const bool matches = rule.pattern.pattern().isEmpty() ? text.contains(rule.contains)
                                                              : rule.pattern.match(text).hasMatch();
        if (matches)
            return rule.reply;
    }
    return std::nullopt;
}

void TdsServerState::record(const TdsRequest &request)
{
    std::lock_guard lock(mutex);
    requests.append(request);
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
