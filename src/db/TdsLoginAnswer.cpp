#include "db/TdsLoginAnswer.h"

#include <QtEndian>

namespace db {

namespace {

namespace token {
constexpr quint8 ReturnStatus = 0x79, Error = 0xAA, Info = 0xAB, LoginAck = 0xAD, FeatureExtAck = 0xAE,
                 EnvChange = 0xE3, SessionState = 0xE4, Sspi = 0xED, FedAuthInfo = 0xEE, Done = 0xFD,
                 DoneProc = 0xFE, DoneInProc = 0xFF;
}
constexpr quint8 RoutingChange = 20;
constexpr qsizetype DoneSize = 12; // status, current command, 64-bit row count

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_at >= m_bytes.size(); }
    bool has(qsizetype n) const { return n >= 0 && m_at + n <= m_bytes.size(); }
    qsizetype at() const { return m_at; }
    quint8 u8() { return quint8(m_bytes[m_at++]); }
    quint16 u16()
    {
        const auto value = qFromLittleEndian<quint16>(m_bytes.constData() + m_at);
        m_at += 2;
        return value;
    }
    quint32 u32()
    {
        const auto value = qFromLittleEndian<quint32>(m_bytes.constData() + m_at);
        m_at += 4;
        return value;
    }
    void skip(qsizetype n) { m_at += n; }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// The NewValue of a routing change: length, protocol (0: TCP), port, server name.
std::optional<ServerRoute> routeIn(const QByteArray &bytes, qsizetype at, qsizetype end)
{
    if (at + 2 > end)
        return std::nullopt;
    const qsizetype length = qFromLittleEndian<quint16>(bytes.constData() + at);
    at += 2;
    if (length < 5 || at + length > end || quint8(bytes[at]) != 0)
        return std::nullopt;
    ServerRoute route;
    route.port = qFromLittleEndian<quint16>(bytes.constData() + at + 1);
    const qsizetype characters = qFromLittleEndian<quint16>(bytes.constData() + at + 3);
    if (5 + characters * 2 > length)
        return std::nullopt;
    route.host =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + at + 5), characters);
    if (route.host.isEmpty() || route.port <= 0)
        return std::nullopt;
    return route;
}

} // namespace

LoginAnswer readLoginAnswer(const QByteArray &tokens)
{
    LoginAnswer answer;
    std::optional<ServerRoute> route; // taken only from an answer read to its end
    Reader r(tokens);
    while (!r.atEnd()) {
        const quint8 type = r.u8();
        switch (type) {
        case token::Error:
        case token::Info:
        case token::LoginAck:
        case token::EnvChange:
        case token::Sspi: {
            if (!r.has(2))
                return answer;
            const qsizetype length = r.u16();
            if (!r.has(length))
                return answer;
            if (type == token::EnvChange && length >= 1 && quint8(tokens[r.at()]) == RoutingChange) {
                route = routeIn(tokens, r.at() + 1, r.at() + length);
                if (!route)
                    return answer; // a route that cannot be read is not followed blindly
            }
            answer.loggedIn |= type == token::LoginAck;
            answer.continues |= type == token::Sspi;
            r.skip(length);
            break;
        }
        case token::SessionState:
        case token::FedAuthInfo: {
            if (!r.has(4))
                return answer;
            const qsizetype length = r.u32();
            if (!r.has(length))
                return answer;
            answer.continues |= type == token::FedAuthInfo;
            r.skip(length);
            break;
        }
        case token::FeatureExtAck:
            for (;;) {
                if (!r.has(1))
                    return answer;
                if (r.u8() == 0xFF)
                    break;
                if (!r.has(4))
                    return answer;
                const qsizetype length = r.u32();
                if (!r.has(length))
                    return answer;
                r.skip(length);
            }
            break;
        case token::ReturnStatus:
            if (!r.has(4))
                return answer;
            r.skip(4);
            break;
        case token::Done:
        case token::DoneProc:
        case token::DoneInProc:
            if (!r.has(DoneSize))
                return answer;
            r.skip(DoneSize);
            break;
        default:
            return answer;
        }
    }
    answer.readable = true;
    answer.route = route;
    return answer;
}

} // namespace db
