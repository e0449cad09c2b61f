#include "processes/gui/ReportFrame.h"

#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "db/DatabaseError.h"
#include "processes/RequiredRight.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"

namespace processes {

ReportFrame &ReportFrame::of(app::MainWindow &window)
{
    if (auto *frame =
            window.findChild<ReportFrame *>(QStringLiteral("ReportFrame"), Qt::FindDirectChildrenOnly))
        return *frame;
    return *new ReportFrame(window);
}

ReportFrame::ErrorText ReportFrame::needsRight(const QString &right)
{
    return [right](const db::DatabaseError &error) {
        const QString missing = MissingRightText(error, right);
        return missing.isEmpty() ? app::QueryErrorMessage(error)
                                 : app::QueryErrorMessage(error.className(), missing);
    };
}

ReportFrame::ReportFrame(app::MainWindow &window)
    : QObject(&window), m_window(window), m_QTable(window.connection())
{
    setObjectName(QStringLiteral("ReportFrame"));
}

bool ReportFrame::tableShowsReport() const
{
    const view::TableView &table = view::TableView::of(m_window);
    return m_QTable.isActive() && table.hasDataSet() &&
           table.model().resultSet().sharesRows(m_QTable.result());
}

void ReportFrame::close()
{
    if (tableShowsReport())
        view::TableView::of(m_window).setDataSet(db::ResultSet());
    m_QTable.close();
}

void ReportFrame::showError(const db::DatabaseError &error, const ErrorText &errorText)
{
    app::Dialogs::error(&m_window, errorText ? errorText(error) : app::QueryErrorMessage(error));
}

bool ReportFrame::show(const QStringList &lines, const ColumnWidths &widths, const ErrorText &errorText)
{
    // QTable's rows stay on screen until the new ones arrive: a cancelled report keeps the view.
    const bool showing = tableShowsReport();
    m_QTable.clear();
    m_QTable.setSql(lines);
    try {
        const db::ResultSet rows = app::RunOnServer(m_window, [this] { return m_QTable.open(); });
        view::TableView &table = view::TableView::of(m_window);
        table.show(rows);
        for (const auto &[column, width] : widths)
            table.setColumnWidth(column, width);
        return true;
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        if (showing)
            view::TableView::of(m_window).setDataSet(db::ResultSet());
        m_QTable.close();
        showError(error, errorText);
        return false;
    }
}

bool ReportFrame::execute(const QStringList &lines, const ErrorText &errorText)
{
    close();
    m_QTable.clear();
    m_QTable.setSql(lines);
    try {
        app::RunOnServer(m_window, [this] { m_QTable.execute(); });
        return true;
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        showError(error, errorText);
        return false;
    }
}

} // namespace processes
