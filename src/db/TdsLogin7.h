#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace db::login7 {

// The LOGIN7 message names the server the client means (ServerName): gateways and Azure SQL route
// on it, so it must say the name the user typed, not the loopback address the driver connected to.
// Returns the message with that field replaced (every later field moved along, the offsets and the
// total length corrected, the feature extension's pointer too); nullopt when the message is not a
// well-formed LOGIN7 or the name is too long for the field.
std::optional<QByteArray> withServerName(const QByteArray &login, const QString &serverName);

// The ServerName field of a LOGIN7 message; nullopt when the message is malformed.
std::optional<QString> serverName(const QByteArray &login);

} // namespace db::login7
