#include "tools/gui/QueryCommands.h"

#include "app/Translation.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/OpenTransactionWarning.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "tools/SqlBatches.h"
#include "tools/SqlTextRun.h"
#include "view/gui/ContentPane.h"
#include "view/gui/TableView.h"

#include <QProgressBar>
#include <QTextDocument>
#include <QTextEdit>

namespace tools {

using namespace Qt::StringLiterals;

namespace {

// ProgressBar1 as a busy bar without steps while the text runs; hidden again on every way out.
class BusyBar
{
public:
    explicit BusyBar(QProgressBar *bar) : m_bar(bar)
    {
        if (!m_bar)
            return;
        m_bar->setRange(0, 0);
        m_bar->setVisible(true);
    }
    ~BusyBar()
    {
        if (m_bar)
            m_bar->setVisible(false);
    }
    BusyBar(const BusyBar &) = delete;
    BusyBar &operator=(const BusyBar &) = delete;

private:
    QProgressBar *m_bar;
};

// The common query-error message; for a script of several batches it names the one that failed.
QString BatchErrorMessage(const db::DatabaseError &error, int failedBatch, qsizetype batchCount)
{
    if (batchCount <= 1 || failedBatch <= 0)
        return app::QueryErrorMessage(error);
    return app::QueryErrorMessage(error.className(), app::Translate(u"Пакет "_s) +
                                                         QString::number(failedBatch) + u": "_s +
                                                         app::ErrorText(error, app::ErrorStage::Command));
}

// What a retry after a time-out runs again, and what may already have been committed.
QString ResumeNote(const QList<SqlBatch> &batches, SqlTextPosition from)
{
    if (batches.size() <= 1 && from.repetition == 0)
        return app::Translate(
            u"Запрос будет выполнен заново; его инструкции, выполненные до прерывания, могли быть уже зафиксированы."_s);
    return app::Translate(u"Выполнение продолжится с пакета "_s) +
           QString::number(batches[from.batch].number) +
           app::Translate(
               u". Выполненные ранее пакеты не повторяются; инструкции этого пакета, выполненные до прерывания, могли быть уже зафиксированы."_s);
}

// A cancel ends the command as the general error display shows it; a transaction the user's text
// opened may still be open then, and the user should know.
void ReportCancel(app::MainWindow &window)
{
    app::ShowCommandError(&window, std::current_exception());
    try {
        throw;
    } catch (const db::ConnectionDroppedError &) {
        // the transaction went with the connection
    } catch (const db::CancelledError &) {
        app::WarnOfOpenTransaction(window);
    }
}

} // namespace

QueryCommands::QueryCommands(app::MainWindow &window)
    : app::CommandsBase(window), m_qRun(std::make_unique<db::Query>(window.connection()))
{
    for (const char *name : {"N16", "ToolButton7"})
        connectAction(QString::fromLatin1(name), [this] { ExecuteQuery(); });
    for (const char *name : {"N36", "ToolButton16"})
        connectAction(QString::fromLatin1(name), [this] { QueryWithResult(); });
}

QueryCommands::~QueryCommands() = default;

bool QueryCommands::confirmRun()
{
    return app::Dialogs::confirm(&window(), app::Translate(u"Выполнить запрос на сервере?"_s),
                                 app::Translate(u"Подтверждение"_s));
}

// Exactly as typed: toPlainText() would turn a no-break space into a blank.
QString QueryCommands::paneText() const
{
    return view::ContentPane::of(window()).memo()->document()->toRawText();
}

void QueryCommands::ExecuteQuery()
{
    app::MainWindow &w = window();
    if (!confirmRun())
        return;
    const QList<SqlBatch> batches = SplitSqlBatches(paneText());
    db::Query &qRun = *m_qRun;
    const int remembered = qRun.timeout();
    struct RestoreTimeout
    {
        db::Query &query;
        int seconds;
        ~RestoreTimeout() { query.setTimeout(seconds); }
    } restore{qRun, remembered};

    app::WaitCursor wait;
    BusyBar bar(w.widget<QProgressBar>(u"ProgressBar1"_s));
    SqlTextRun run(qRun);
    SqlTextPosition from;
    for (int timeout = remembered;;) {
        try {
            qRun.setTimeout(timeout);
            const qint64 count = app::RunOnServer(w, [&] { return run.execute(batches, from); });
            app::Dialogs::information(&w, app::Translate(u"Запрос выполнен. Обработано "_s) +
                                              QString::number(count) + app::Translate(u" строк."_s));
            return;
        } catch (const db::TimeoutError &) {
            app::WarnOfOpenTransaction(w);
            // The batches before the one that timed out completed and may have committed: Yes goes
            // on from that batch. Its own statements before the time-out may have committed too.
            from = run.failedAt();
            const QString question = app::Translate(u"Не хватило "_s) + QString::number(timeout) +
                                     app::Translate(u"c. на выполнение запроса. Подождёте еще?"_s) +
                                     u"\r\n"_s + ResumeNote(batches, from);
            if (!app::Dialogs::confirm(&w, question, app::Translate(u"Внимание"_s),
                                       app::DialogRequest::InformationIcon))
                return;
            timeout *= 2;
        } catch (const db::CancelledError &) {
            ReportCancel(w);
            return;
        } catch (const db::DatabaseError &error) {
            app::Dialogs::error(&w, BatchErrorMessage(error, run.failedBatch(), batches.size()));
            return;
        }
    }
}

void QueryCommands::QueryWithResult()
{
    app::MainWindow &w = window();
    if (!confirmRun())
        return;
    const QList<SqlBatch> batches = SplitSqlBatches(paneText());
    app::WaitCursor wait;
    SqlTextRun run(*m_qRun);
    db::ResultSet rows;
    try {
        rows = app::RunOnServer(w, [&] { return run.open(batches); });
    } catch (const db::CancelledError &) {
        ReportCancel(w);
        return;
    } catch (const db::TimeoutError &error) {
        app::Dialogs::error(&w, BatchErrorMessage(error, run.failedBatch(), batches.size()));
        app::WarnOfOpenTransaction(w);
        return;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, BatchErrorMessage(error, run.failedBatch(), batches.size()));
        return;
    }
    if (rows.columnCount() == 0) {
        // The statements ran (an UPDATE, an EXEC without a SELECT): not an error, but the user
        // learns what they changed and why the table view did not change.
        const qint64 affected = run.rowsAffected();
        const QString done = affected >= 0
                                 ? app::Translate(u"Запрос выполнен, затронуто строк: %1."_s).arg(affected)
                                 : app::Translate(u"Запрос выполнен."_s);
        app::Dialogs::information(
            &w, done + u' ' + app::Translate(u"Строк для показа нет: запрос не вернул набора данных."_s));
        return;
    }
    view::TableView::of(w).show(rows);
}

} // namespace tools
