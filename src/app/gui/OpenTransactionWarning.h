#pragma once

namespace app {

class MainWindow;

// After a cancel or a time-out of the user's own SQL text: asks the server (on the window's
// worker) whether a transaction is still open on the connection and, when one is, says so in the
// status line after what it shows. Nothing is rolled back for the user. Errors of the question
// itself are thrown.
void WarnOfOpenTransaction(MainWindow &window);

} // namespace app
