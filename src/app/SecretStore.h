#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace app {

// Where saved passwords are kept when the desktop offers a secret store (Secret Service, KWallet).
// Every call gives up after a short time, so a machine without a store (a server, CI) costs a
// moment: a password to be saved then falls back to the scrambled form in the settings file, and
// a password to be read is reported as unreadable (never as empty).
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // False when no store answered or it refused.
    virtual bool write(const QString &account, const QString &secret) = 0;
    // Nothing when no store answered or it holds no such secret.
    virtual std::optional<QString> read(const QString &account) = 0;
    virtual void remove(const QString &account) = 0;

    // The store in use: the desktop's, unless a test installed its own.
    static SecretStore &instance();
    // For tests: replaces the store in use; nullptr restores the desktop's.
    static void install(std::unique_ptr<SecretStore> store);
};

} // namespace app
