#pragma once

#include <QString>

namespace app {

// The stored form of a password in the settings and profile files: the password's bytes (in the
// locale's encoding) XOR the key's bytes, repeated, written as upper-case hexadecimal digits.
// This only keeps a password from being read at a glance; the secret store is the real protection.
// Both throw SettingsError on an empty key; unscrambling also on an odd number of digits.
QString ScramblePassword(const QString &password, const QString &key);
QString UnscramblePassword(const QString &text, const QString &key);

} // namespace app
