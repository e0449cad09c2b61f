#include "app/SecretStore.h"

#include "app/KeychainSecretStore.h"

namespace app {

namespace {
std::unique_ptr<SecretStore> &installed()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}
} // namespace

SecretStore &SecretStore::instance()
{
    static KeychainSecretStore desktop;
    return installed() ? *installed() : desktop;
}

void SecretStore::install(std::unique_ptr<SecretStore> store)
{
    installed() = std::move(store);
}

} // namespace app
