#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace db {

// A routing answer (ENVCHANGE type 20, as Azure SQL gateways and read-only routing of availability
// groups send it): the client is to log in again at this server instead.
struct ServerRoute
{
    QString host; // may be "host\instance"
    int port = 0;
};

// What one message of the server's answer to a login says, as far as the channel must know it.
struct LoginAnswer
{
    bool readable = false;            // every token was read to the end of the message
    bool loggedIn = false;            // a LOGINACK: the login phase is over
    bool continues = false;           // an SSPI or federated-authentication step: the client answers again
    std::optional<ServerRoute> route; // only in a readable answer
};

// Reads the tokens of one message the server sent after LOGIN7. Only the tokens a login answer may
// hold are known; any other leaves the answer unreadable, since a routing token after it could not
// be told from data.
LoginAnswer readLoginAnswer(const QByteArray &tokens);

} // namespace db
