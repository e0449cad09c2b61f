#include "search/gui/TableContentCommands.h"

#include "app/Translation.h"
#include "app/gui/ProgressShown.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultRow.h"
#include "search/TableContentSearch.h"
#include "search/Wildcards.h"
#include "search/gui/SearchCommands.h"
#include "search/gui/SearchControls.h"
#include "search/gui/SearchHistoryState.h"
#include "view/RowClick.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <optional>

namespace search {

using namespace Qt::StringLiterals;

TableContentCommands::TableContentCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    if (auto *search = window.findChild<SearchCommands *>(QString(), Qt::FindDirectChildrenOnly))
        search->setFindTable([this] { FindTable(); });
}

TableContentCommands::~TableContentCommands() = default;

void TableContentCommands::FindTable()
{
    app::MainWindow &w = window();
    RecordSearchText(w);
    view::ContentPane &pane = view::ContentPane::of(w);
    QTextEdit *memo = pane.memo();
    memo->clear();
    app::WaitCursor wait;

    const bool exact = isChecked(w, u"CheckBox1"_s);
    auto *edit1 = w.widget<QPlainTextEdit>(u"Edit1"_s);
    TableContentRequest request;
    request.pattern = WrapInWildcards(edit1->toPlainText(), exact);
    edit1->setPlainText(request.pattern);
    auto *edit2 = w.widget<QLineEdit>(u"Edit2"_s);
    request.mask = WrapInWildcards(edit2 ? edit2->text() : QString(), exact);
    if (request.mask.isEmpty())
        request.mask = u"%"_s;
    if (edit2)
        edit2->setText(request.mask);
    request.database = w.widget<QComboBox>(u"ComboBox1"_s)->currentText();

    auto *bar = w.widget<QProgressBar>(u"ProgressBar1"_s);
    std::optional<app::ProgressShown> shown(std::in_place, bar);
    db::ServerRunner &runner = w.serverRunner();
    db::Connection &connection = w.connection();
    const QPointer<QProgressBar> barGuard = bar;
    const QPointer<QTextEdit> memoGuard = memo;

    QList<ColumnOutcome> hits;
    int failed = 0;
    int done = 0;
    bool listed = false;
    bool finished = true;
    try {
        app::RunOnServer(w, [&] {
            QStringList lines;
            QElapsedTimer sinceFlush;
            sinceFlush.start();
            auto flush = [&](int total) {
                const int percent = total > 0 ? int(std::lround(double(done) * 100 / double(total))) : 0;
                runner.post([barGuard, memoGuard, lines = std::move(lines), percent] {
                    if (memoGuard && !lines.isEmpty()) {
                        // Plain text, in one edit: a server message may hold "<" or "&".
                        QTextCursor end(memoGuard->document());
                        end.movePosition(QTextCursor::End);
                        const QString separator = memoGuard->document()->isEmpty() ? QString() : u"\n"_s;
                        end.insertText(separator + lines.join(u'\n'));
                    }
                    if (barGuard)
                        barGuard->setValue(percent);
                });
                lines.clear();
                sinceFlush.restart();
            };
            const QList<ContentColumn> columns = ListContentColumns(connection, request);
            listed = true;
            const auto onColumn = [&](const ColumnOutcome &outcome, int position, int total) {
                done = position;
                if (outcome.kind == ColumnOutcome::Kind::Found)
                    hits << outcome;
                else if (outcome.kind == ColumnOutcome::Kind::Failed)
                    ++failed;
                lines << ColumnOutcomeLine(outcome);
                if (position == total || sinceFlush.elapsed() >= flushIntervalMs)
                    flush(total);
            };
            try {
                SearchContentColumns(connection, columns, request.pattern, onColumn);
            } catch (...) {
                // The lines of the columns searched before a cancel are shown too.
                flush(int(columns.size()));
                throw;
            }
        });
    } catch (const db::ConnectionDroppedError &) {
        throw; // the result table went with the connection
    } catch (const db::CancelledError &) {
        // Before the columns were listed there is nothing to keep; after, the hits so far are.
        if (!listed)
            throw;
        finished = false;
    }
    shown.reset();

    view::ResultGrid &grid = view::ResultGrid::of(w);
    grid.setDataSet(TableContentRows(hits));
    const int rows = grid.rowCount();
    QString status = !finished  ? CancelledSearchStatusText(rows)
                     : rows > 0 ? FoundStatusText(rows)
                                : NotFoundStatusText(request.pattern);
    if (failed > 0)
        status +=
            u". "_s + app::Translate(u"Не удалось просмотреть полей:"_s) + u' ' + QString::number(failed);
    w.setStatusText(0, status);

    w.HighlightText = HighlightTextOf(request.pattern);
    if (rows > 0) {
        // The lines of the columns give way to the values of the current row. Without a hit the
        // lines stay: they tell which columns were searched and why others could not be.
        pane.showText(view::MainTextForPane(grid.currentValue(ResultColumn::mainText).toString()));
    }

    if (!m_qWrite)
        m_qWrite = std::make_unique<db::Query>(connection);
    db::Query &write = *m_qWrite;
    app::RunOnServer(w, [&] { WriteTableContentHits(write, hits); });
}

} // namespace search
