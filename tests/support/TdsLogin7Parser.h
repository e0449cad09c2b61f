#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport::tds {

struct Login7
{
    quint32 tdsVersion = 0;
    quint32 packetSize = 0;
    QString hostName;
    QString userName;
    QString password;
    QString appName;
    QString serverName;
    QString language;
    QString database;
    bool integratedSecurity = false; // the client sent an SSPI/Kerberos token instead of a password
};

// Reads a LOGIN7 message body; the password arrives nibble-swapped and XOR-ed with 0xA5 per byte.
Login7 parseLogin7(const QByteArray &body);

// The client's scrambling of the password, exposed so that tests of the parser can build a message.
QByteArray scrambleLoginPassword(const QString &password);

} // namespace testsupport::tds
