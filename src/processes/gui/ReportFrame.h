#pragma once

#include "db/Query.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

namespace app {
class MainWindow;
}
namespace db {
class DatabaseError;
}

namespace processes {

// The query QTable of the main window's table reports, and the frame every such report runs in:
//
//     ReportFrame &frame = ReportFrame::of(window);
//     frame.show(ProcessListQuery(), ProcessListWidths());
//
// show() puts the batch into QTable, opens it on the server (through app::RunOnServer), shows the
// rows in the table view DBGrid2 with their field names as titles and the given widths, and
// switches the right panel to the table. A server error is shown as the common query-error
// message (or the text the caller's errorText makes) and show() returns false; the table view is
// then emptied if it showed QTable's rows, as its data set was replaced. A cancel
// (db::CancelledError) is not caught: the command runner reports it and the view stays as it was.
//
// One frame per main window, found with ReportFrame::of. The hour-glass cursor is the caller's.
class ReportFrame : public QObject
{
    Q_OBJECT

public:
    using ColumnWidths = QList<std::pair<int, int>>; // column index, width in pixels
    using ErrorText = std::function<QString(const db::DatabaseError &)>;

    static ReportFrame &of(app::MainWindow &window);

    // The error text of a report that needs `right` (processes/RequiredRight.h): a refusal names
    // the right, with the server's text below; any other error is the common query-error message.
    static ErrorText needsRight(const QString &right);

    db::Query &QTable() { return m_QTable; }

    bool show(const QStringList &lines, const ColumnWidths &widths = {}, const ErrorText &errorText = {});
    // Runs the batch in QTable as a command (no result set); the same error handling as show().
    bool execute(const QStringList &lines, const ErrorText &errorText = {});

    // Closes QTable; the table view is emptied when it shows QTable's rows.
    void close();
    // The table view shows the rows QTable read last.
    bool tableShowsReport() const;

    // The common query-error message, or errorText's, in an error box of the main window.
    void showError(const db::DatabaseError &error, const ErrorText &errorText = {});

private:
    explicit ReportFrame(app::MainWindow &window);

    app::MainWindow &m_window;
    db::Query m_QTable;
};

} // namespace processes
