#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace db {

class DatabaseError;

// One diagnostic record of the ODBC driver: SQLSTATE, the server's error number and the text.
struct DiagnosticRecord
{
    QString sqlState;
    int nativeError = 0;
    QString message;
};

// SQLSTATE class "01" marks warnings and informational messages (PRINT, "Changed database
// context to ..."): they never make a statement fail.
bool isInformational(const DiagnosticRecord &record);

// A lost link to the server: SQLSTATE 08S01 and the like. FreeTDS gives "08004" also to a failed
// USE of an unknown database (server error 911), which leaves the connection as it was.
bool isConnectionFailure(const DiagnosticRecord &record);

// FreeTDS reports its own network errors (unexpected end of the stream, failed reads and writes) with
// the informational state 01000; they mean the link is gone and get 08S01 here.
DiagnosticRecord normalizedDriverRecord(const DiagnosticRecord &record);

// The message without the leading "[unixODBC][FreeTDS][SQL Server]" tags of the driver manager
// and the driver.
QString stripDriverPrefixes(const QString &message);

// The error that the non-informational records describe: ConnectionError for a connection failure,
// TimeoutError for HYT00/HYT01, CancelledError for HY008, DatabaseError otherwise; state and
// number of the first such record, their messages joined by line breaks in order (repeats
// dropped). Null when every record is informational.
std::unique_ptr<DatabaseError> makeDatabaseError(const QList<DiagnosticRecord> &records);

} // namespace db
