#pragma once

#include "db/TlsOptions.h"

#include <QString>

#include <memory>

namespace app {
class MainWindow;
}
namespace db {
class Connection;
}

namespace connection {

// Opens a connection to the server of the connection string on the worker of the window's
// connection, beside the working one, and returns it open; the caller puts it in the window's place
// (db::Connection::swap). The window stays usable meanwhile and shows the busy state.
//
// ODBC cannot interrupt a login, which the login time-out bounds: "Прервать" or Esc abandon the
// attempt instead. This then throws db::CancelledError at once; the attempt's connection is
// closed and discarded when the login returns. Login failures throw db::ConnectionError.
std::shared_ptr<db::Connection> OpenBeside(app::MainWindow &window, const QString &connectionString,
                                           const db::TlsOptions &tls);

} // namespace connection
