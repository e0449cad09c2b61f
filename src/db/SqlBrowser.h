#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>

namespace db {

// The SQL Server Browser service (UDP port 1434) tells which TCP port a named instance listens
// on; drivers ask it before they connect to "host\instance".

// Asks the browser of the host (UDP port 1434, or the port set below). Throws SocketFailure: Unreachable when
// the host does not resolve or the answer names no TCP port, TimedOut when no answer comes before the
// deadline.
int instancePort(const QString &host, const QString &instance, QDeadlineTimer deadline);

// Where the browser is asked from now on: a test's browser of its own listens on an ephemeral port,
// as the fixed one is shared by everyone on the machine. 0 brings back port 1434. Thread-safe.
void setBrowserPort(quint16 port);

// The TCP port in the browser's answer to a request for one instance: 0x05, a two-byte length,
// then "ServerName;…;InstanceName;…;…;tcp;1433;;" (pairs of name and value, ";;" after each
// instance). nullopt when the answer is malformed or names no TCP port for that instance.
std::optional<int> instancePortFromResponse(const QByteArray &response, const QString &instance);

} // namespace db
