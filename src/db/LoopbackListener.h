#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

namespace db {

// The private end of the channel that the driver connects to: a TCP listener on 127.0.0.1 that
// takes one connection, and only one whose other end is a socket of this very process. Any other
// local program that finds the port is turned away: the connection it makes is closed unanswered,
// so it neither reads the session nor speaks in the driver's place.
class LoopbackListener
{
public:
    // Listens on an ephemeral port at once. Throws ConnectionError when no socket can be made.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    quint16 port() const { return m_port; }

    // The first connection from this process, non-blocking; the listener is closed then. -1 when
    // the deadline passes or wakeDescriptor turns readable first.
    int acceptOwn(QDeadlineTimer deadline, int wakeDescriptor);

    // Whether the peer of a connected loopback socket is a socket this process holds: its inode,
    // found in the system's table of TCP connections by the two addresses, is among the process's
    // descriptors.
    static bool peerIsThisProcess(int descriptor);

private:
    int m_listener = -1;
    quint16 m_port = 0;
};

} // namespace db
