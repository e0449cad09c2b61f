#include "db/OpenTransactions.h"

#include "db/Query.h"

namespace db {

int OpenTransactionCount(Connection &connection)
{
    Query query(connection);
    query.setSql({QStringLiteral("select @@TRANCOUNT as n")});
    const ResultSet &result = query.open();
    return result.rowCount() > 0 ? result.value(0, 0).toInt() : 0;
}

} // namespace db
