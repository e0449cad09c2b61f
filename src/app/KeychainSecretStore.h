#pragma once

#include "app/SecretStore.h"

namespace app {

// The desktop's secret store through QtKeychain, never with its plain-text fallback.
class KeychainSecretStore : public SecretStore
{
public:
    bool write(const QString &account, const QString &secret) override;
    std::optional<QString> read(const QString &account) override;
    void remove(const QString &account) override;
};

} // namespace app
