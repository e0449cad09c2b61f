#include "connection/gui/LoginAttempt.h"

#include "app/gui/MainWindow.h"
#include "db/Connection.h"
#include "db/ServerRunner.h"

namespace connection {

std::shared_ptr<db::Connection> OpenBeside(app::MainWindow &window, const QString &connectionString,
                                           const db::TlsOptions &tls)
{
    // Shared with the work, which may outlive this call when the attempt is abandoned.
    auto attempt = std::make_shared<db::Connection>(connectionString);
    attempt->setTlsOptions(tls);
    window.serverRunner().runAbandonable([attempt] { attempt->open(); });
    return attempt;
}

} // namespace connection
