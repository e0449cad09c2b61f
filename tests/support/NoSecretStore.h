#pragma once

#include "app/SecretStore.h"

namespace testsupport {

// A machine without a desktop secret store: passwords go to the settings files in their
// scrambled form, and nothing is read from a store.
class NoSecretStore : public app::SecretStore
{
public:
    bool write(const QString &, const QString &) override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    void remove(const QString &) override {}
};

} // namespace testsupport
