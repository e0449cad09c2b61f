#pragma once

namespace db {

class Connection;

// The number of transactions open on the connection (@@TRANCOUNT). An attention (a cancel or a
// time-out) stops the running batch but does not roll back a transaction that the batch began:
// it stays open, holding its locks, until the same connection commits or rolls it back.
int OpenTransactionCount(Connection &connection);

} // namespace db
