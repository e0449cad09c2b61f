#include "support/TdsLogin7Parser.h"

#include "support/TdsBytes.h"

namespace testsupport::tds {

namespace {

QString field(const QByteArray &body, qsizetype descriptorAt)
{
    ByteReader r(body, descriptorAt);
    const quint16 offset = r.u16();
    const quint16 characters = r.u16();
    ByteReader text(body, offset);
    return text.utf16(characters);
}

quint8 unscramble(quint8 b)
{
    b ^= 0xA5;
    return quint8((b << 4) | (b >> 4));
}

} // namespace

Login7 parseLogin7(const QByteArray &body)
{
    if (body.size() < 94)
        throw TdsProtocolError("LOGIN7 message too short");
    Login7 login;
    ByteReader r(body);
    r.u32(); // total length
    login.tdsVersion = r.u32();
    login.packetSize = r.u32();
    login.hostName = field(body, 36);
    login.userName = field(body, 40);
    {
        ByteReader d(body, 44);
        const quint16 offset = d.u16();
        const quint16 characters = d.u16();
        ByteReader raw(body, offset);
        QByteArray bytes = raw.take(characters * 2);
        for (char &b : bytes)
            b = char(unscramble(quint8(b)));
        login.password = fromUtf16Le(bytes.constData(), bytes.size());
    }
    login.appName = field(body, 48);
    login.serverName = field(body, 52);
    login.language = field(body, 64);
    login.database = field(body, 68);
    ByteReader sspi(body, 80);
    login.integratedSecurity = sspi.u16() != 0;
    return login;
}

QByteArray scrambleLoginPassword(const QString &password)
{
    QByteArray bytes;
    appendUtf16Le(bytes, password);
    for (char &c : bytes) {
        const auto b = quint8(c);
        c = char(quint8((b << 4) | (b >> 4)) ^ 0xA5);
    }
    return bytes;
}

} // namespace testsupport::tds
