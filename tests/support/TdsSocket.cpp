#include "support/TdsSocket.h"

#include "support/TdsTlsChannel.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace testsupport::tds {

namespace {
constexpr int kHeader = 8;

quint16 packetLength(const QByteArray &in)
{
    return quint16((uchar(in[2]) << 8) | uchar(in[3]));
}
} // namespace

TdsSocket::TdsSocket(int fd, int stopFd) : m_fd(fd), m_stopFd(stopFd) {}

TdsSocket::~TdsSocket() = default;

bool TdsSocket::readable(int timeoutMs)
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || (fds[1].revents & POLLIN))
        throw TdsConnectionClosed();
    return ready > 0;
}

bool TdsSocket::fill(int timeoutMs)
{
    char buffer[65536];
    if (m_tls) {
        if (!m_tls->hasPending() && !readable(timeoutMs))
            return false;
        m_in.append(buffer, m_tls->receive(buffer, sizeof buffer));
        return true;
    }
    if (!readable(timeoutMs))
        return false;
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        throw TdsConnectionClosed();
    m_in.append(buffer, n);
    return true;
}

bool TdsSocket::takePacket(quint8 *type, quint8 *status, QByteArray *payload)
{
    if (m_in.size() < kHeader)
        return false;
    const quint16 length = packetLength(m_in);
    if (length < kHeader)
        throw TdsConnectionClosed();
    if (m_in.size() < length)
        return false;
    *type = quint8(m_in[0]);
    *status = quint8(m_in[1]);
    *payload = m_in.mid(kHeader, length - kHeader);
    m_in.remove(0, length);
    return true;
}

bool TdsSocket::attentionQueued()
{
    // Packets queue in order; an ATTENTION is a one-packet message, found at the front.
    if (m_in.size() >= kHeader && quint8(m_in[0]) == packet::Attention && m_in.size() >= packetLength(m_in)) {
        m_in.remove(0, packetLength(m_in));
        return true;
    }
    return false;
}

TdsMessage TdsSocket::readMessage()
{
    TdsMessage message;
    bool first = true;
    for (;;) {
        quint8 type = 0, status = 0;
        QByteArray payload;
        while (!takePacket(&type, &status, &payload))
            fill(-1);
        if (first) {
            message.type = type;
            message.status = status;
            first = false;
        }
        message.body.append(payload);
        if (status & packet::EndOfMessage) {
            if (status & packet::Ignore) { // the client abandoned the message
                message = TdsMessage();
                first = true;
                continue;
            }
            return message;
        }
    }
}

bool TdsSocket::attentionArrived()
{
    if (attentionQueued())
        return true;
    while (fill(0)) {
        if (attentionQueued())
            return true;
    }
    return false;
}

bool TdsSocket::waitForAttention(int milliseconds)
{
    if (attentionArrived())
        return true;
    const qint64 end = qint64(milliseconds);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= end)
            return false;
        if (fill(int(end - elapsed)) && attentionQueued())
            return true;
    }
}

void TdsSocket::sendAll(const char *data, qsizetype size)
{
    if (m_tls) {
        m_tls->send(data, size);
        return;
    }
    while (size > 0) {
        const ssize_t n = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TdsConnectionClosed();
        data += n;
        size -= n;
    }
}

void TdsSocket::flush(bool final)
{
    const qsizetype payloadMax = m_packetSize - kHeader;
    QByteArray wire;
    wire.reserve(pending() + (pending() / payloadMax + 1) * kHeader);
    while (pending() > payloadMax || (final && (pending() > 0 || wire.isEmpty()))) {
        const qsizetype n = qMin(payloadMax, pending());
        const bool last = final && n == pending();
        const quint16 length = quint16(n + kHeader);
        const char header[kHeader] = {char(packet::Reply),
                                      char(last ? packet::EndOfMessage : 0),
                                      char(length >> 8),
                                      char(length & 0xFF),
                                      0,
                                      0x33,
                                      char(m_packetId++),
                                      0};
        wire.append(header, kHeader);
        wire.append(m_out.constData() + m_outStart, n);
        m_outStart += n;
        if (last)
            break;
    }
    m_out.remove(0, m_outStart);
    m_outStart = 0;
    sendAll(wire.constData(), wire.size());
}

void TdsSocket::drop()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

bool TdsSocket::startTls(const TlsIdentity &identity)
{
    auto channel = std::make_unique<TdsTlsChannel>(m_fd, m_stopFd, identity);
    const auto read = [this] {
        quint8 type = 0, status = 0;
        QByteArray payload;
        while (!takePacket(&type, &status, &payload))
            fill(-1);
        return payload;
    };
    // SQL Server sends its side of the handshake in packets of the PRELOGIN type.
    const auto write = [this](const QByteArray &bytes) {
        const qsizetype payloadMax = m_packetSize - kHeader;
        QByteArray wire;
        for (qsizetype at = 0; at < bytes.size(); at += payloadMax) {
            const qsizetype n = qMin(payloadMax, bytes.size() - at);
            const quint16 length = quint16(n + kHeader);
            const bool last = at + n == bytes.size();
            const char header[kHeader] = {char(packet::PreLogin),
                                          char(last ? packet::EndOfMessage : 0),
                                          char(length >> 8),
                                          char(length & 0xFF),
                                          0,
                                          0,
                                          char(m_packetId++),
                                          0};
            wire.append(header, kHeader);
            wire.append(bytes.constData() + at, n);
        }
        sendAll(wire.constData(), wire.size());
    };
    if (!channel->handshake(read, write))
        return false;
    channel->feedCiphertext(std::exchange(m_in, QByteArray()));
    m_tls = std::move(channel);
    return true;
}

std::optional<TlsHandshakeInfo> TdsSocket::startTlsFirst(const TlsIdentity &identity)
{
    auto channel = std::make_unique<TdsTlsChannel>(m_fd, m_stopFd, identity, TdsTlsChannel::Mode::TlsFirst);
    if (!channel->handshakeFirst())
        return std::nullopt;
    TlsHandshakeInfo info{channel->alpn(), channel->serverName()};
    m_tls = std::move(channel);
    return info;
}

QString TdsSocket::tlsServerName() const
{
    return m_tls ? m_tls->serverName() : QString();
}

void TdsSocket::endTls()
{
    m_tls.reset();
}

} // namespace testsupport::tds
