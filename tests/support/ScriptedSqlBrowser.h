#pragma once

#include <QString>

#include <memory>

namespace testsupport {

// The SQL Server Browser of a test host: it answers requests for one instance (CLNT_UCAST_INST) on
// UDP 127.0.0.1 with the TCP port of the instances it was given. It listens on an ephemeral port,
// not on 1434, which every program on the machine shares, and points the program's browser
// requests at itself (db::setBrowserPort) while it lives.
class ScriptedSqlBrowser
{
public:
    ScriptedSqlBrowser();
    ~ScriptedSqlBrowser();
    ScriptedSqlBrowser(const ScriptedSqlBrowser &) = delete;
    ScriptedSqlBrowser &operator=(const ScriptedSqlBrowser &) = delete;

    // The instance (matched without regard to case) listens on that TCP port.
    void addInstance(const QString &name, quint16 tcpPort);
    // Requests it answered.
    int requests() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testsupport
