#pragma once

#include <QString>
#include <QStringList>

namespace admin {

// What the user typed into the user-creation window.
struct NewUserInput
{
    QString name;
    QString description;
    QString password;
    QString repeatedPassword;
    QString role;
};

// The first problem of the input, as its (untranslated) message; empty when the input is fine.
// The password and its repetition are compared as typed; the other checks look at trimmed text.
QString NewUserInputProblem(const NewUserInput &input);

// The database belongs to the host application: its own user table and roles are filled too.
bool IsHostApplicationDatabase(const QString &database);

// The host application's login password: its prefix, then each of the first four characters of
// the password followed by its marker, then the rest. `characters` holds the prefix and the four
// markers.
QString HostApplicationPassword(const QString &password, const QString &characters);

// The script that creates the login, the user and its role membership (8 lines, GO separated) and,
// for a host application database, registers it in that application too (16 lines). The login password
// is `loginPassword` (the typed one, or the host application's form of it). Names stand bracketed
// where they are identifiers; every value is a Unicode literal, so no letter of the password is
// turned into "?" by the database's code page.
QStringList NewUserScript(const NewUserInput &input, const QString &loginPassword, bool hostApplication);

// The database roles of the connection's current database, in the field `name`.
QStringList DatabaseRolesQuery();

} // namespace admin
