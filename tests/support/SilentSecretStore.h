#pragma once

#include "app/SecretStore.h"

#include <map>

namespace testsupport {

// A store that holds secrets but does not answer (a locked keyring waiting for the user, no
// session bus): reads and writes fail and change nothing; a removal would still reach it, so a
// test can see one.
class SilentSecretStore : public app::SecretStore
{
public:
    explicit SilentSecretStore(std::map<QString, QString> *secrets) : m_secrets(secrets) {}
    bool write(const QString &, const QString &) override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    void remove(const QString &account) override { m_secrets->erase(account); }

private:
    std::map<QString, QString> *m_secrets;
};

} // namespace testsupport
