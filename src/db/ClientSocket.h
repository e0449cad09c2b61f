#pragma once

#include <QList>

#include <optional>
#include <sys/socket.h>

namespace db {

// The TCP socket under a driver connection. ODBC does not hand it out, but a connection whose
// server answers nothing at all, not even the attention of a cancel, can only be freed by shutting
// its socket down: the driver's waiting read then fails and the driver drops the connection. The
// socket is found by comparing the sockets of the process before and after the driver connected,
// and known again by its two addresses, so a descriptor number reused meanwhile is left alone.
class ClientSocket
{
public:
    // The descriptors of this process that are connected TCP sockets.
    static QList<int> connectedDescriptors();

    // The one socket among the connected ones that is not in `before` and whose peer listens on
    // `port`; none when there is none, or more than one (other connections opened meanwhile).
    static std::optional<ClientSocket> findNew(const QList<int> &before, int port);

    int descriptor() const { return m_descriptor; }
    int localPort() const;

    // Shuts the socket down both ways while it is still the one found; false otherwise.
    bool shutDown() const;

private:
    bool stillTheSame() const;

    int m_descriptor = -1;
    sockaddr_storage m_local{};
    sockaddr_storage m_peer{};
};

} // namespace db
