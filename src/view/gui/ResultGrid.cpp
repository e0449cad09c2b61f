#include "view/gui/ResultGrid.h"

#include "app/Translation.h"
#include "app/gui/ColumnTitles.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/ResultRow.h"
#include "view/SortByTitle.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGridModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace view {

namespace col = search::ResultColumn;

namespace {

// One literal, unbroken: it is the key of its translation.
// clang-format off
const QString kGridHint = QStringLiteral(
    "Дважды кликните на таблице, чтобы посмотреть ее поля. Удерживайте при этом Control чтобы посмотреть индексы.");
// clang-format on

QString textOf(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

} // namespace

ResultGrid &ResultGrid::of(app::MainWindow &window)
{
    if (auto *grid = window.findChild<ResultGrid *>(QStringLiteral("ResultGrid"), Qt::FindDirectChildrenOnly))
        return *grid;
    return *new ResultGrid(window);
}

ResultGrid::ResultGrid(app::MainWindow &window)
    : QObject(&window), m_window(window), m_view(window.widget<QTableView>(QStringLiteral("DBGrid1"))),
      m_model(new ResultGridModel(this)), m_keyMoveTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ResultGrid"));
    Q_ASSERT(m_view);
    m_view->setModel(m_model);
    // A title in bold (the sorted column) is wider than before.
    connect(m_model, &QAbstractItemModel::headerDataChanged, m_view,
            [this] { app::FitColumnTitles(m_view); });
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(true);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setVisible(true);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    QHeaderView *titles = m_view->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setCursor(Qt::PointingHandCursor); // the hand over the titles only: they sort
    QList<int> widths;
    for (const auto &column : ResultGridModel::columns())
        widths.append(column.width);
    app::SetDesignedColumnWidths(m_view, widths);

    connect(titles, &QHeaderView::sectionClicked, this,
            [this](int column) { app::RunCommand(&m_window, [&] { DBGrid1TitleClick(column); }); });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A row click may load from the server: refused while the server works, not queued.
        if (!m_window.serverBusy())
            app::RunCommand(&m_window, [&] { DBGrid1CellClick(index); });
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid() || !m_model->hasDataSet())
                    return;
                m_model->dataSet().setRecordNo(current.row());
                // DBRichEdit1 follows the current row's main_text, as a data-bound box does.
                if (auto *mainText = m_window.widget<QTextEdit>(QStringLiteral("DBRichEdit1")))
                    mainText->setPlainText(textOf(currentValue(col::mainText)));
            });

    m_keyMoveTimer->setSingleShot(true);
    m_keyMoveTimer->setInterval(keyMoveDelayMs);
    connect(m_keyMoveTimer, &QTimer::timeout, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid() && !m_window.serverBusy())
            app::RunCommand(&m_window, [&] { DBGrid1CellClick(current); });
    });
    m_view->installEventFilter(this);
}

bool ResultGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The grid moves its current row while it handles a key press; the release tells whether it
    // did. Every release restarts the pause, so keys held down or pressed in a quick run end in
    // one row click.
    if (watched == m_view && event->type() == QEvent::KeyPress)
        m_rowAtKeyPress = m_view->currentIndex().row();
    else if (watched == m_view && event->type() == QEvent::KeyRelease && m_model->hasDataSet() &&
             m_view->currentIndex().row() != m_rowAtKeyPress)
        m_keyMoveTimer->start();
    return QObject::eventFilter(watched, event);
}

void ResultGrid::setDataSet(const db::ResultSet &rows, RowsSource source)
{
    m_keyMoveTimer->stop();
    m_source = std::move(source);
    m_model->setDataSet(rows);
    fitColumnsToRows();
    m_model->dataSet().first();
    if (m_model->rowCount() > 0)
        m_view->setCurrentIndex(m_model->index(0, 0));
    if (auto *mainText = m_window.widget<QTextEdit>(QStringLiteral("DBRichEdit1")))
        mainText->setPlainText(textOf(currentValue(col::mainText)));
}

void ResultGrid::clear()
{
    m_keyMoveTimer->stop();
    m_source = {};
    m_model->clear();
    if (auto *mainText = m_window.widget<QTextEdit>(QStringLiteral("DBRichEdit1")))
        mainText->clear();
}

bool ResultGrid::refresh()
{
    if (!m_source || !m_model->hasDataSet())
        return false;
    const QString sortText = m_model->dataSet().sortText();
    const ResultRowValues before = currentRow();
    const int column = std::max(0, m_view->currentIndex().column());
    RowsSource source = m_source;
    const db::ResultSet rows = source();
    setDataSet(rows, std::move(source));
    if (!sortText.isEmpty())
        m_model->setSortText(sortText);

    const db::ResultSet &shown = m_model->dataSet();
    int current = 0;
    for (int row = 0; row < shown.rowCount(); ++row) {
        const auto text = [&](const QString &field) {
            return shown.fieldIndex(field) < 0 ? QString() : textOf(shown.value(row, field));
        };
        if (text(col::xn) == before.xn && text(col::parentTable) == before.parentTable &&
            text(col::db) == before.db) {
            current = row;
            break;
        }
    }
    if (shown.rowCount() == 0)
        return true;
    const QModelIndex index = m_model->index(current, column);
    m_view->setCurrentIndex(index);
    DBGrid1CellClick(index);
    return true;
}

void ResultGrid::fitColumnsToRows()
{
    // Each result starts again from the designed widths; dates, counts and names then get the
    // width their values need (a long name or description up to a limit).
    app::FitColumnTitlesAfterTranslation(m_view);
}

bool ResultGrid::hasDataSet() const
{
    return m_model->hasDataSet();
}

int ResultGrid::rowCount() const
{
    return m_model->hasDataSet() ? m_model->dataSet().rowCount() : 0;
}

QVariant ResultGrid::currentValue(const QString &field) const
{
    const db::ResultSet &rows = m_model->dataSet();
    if (!m_model->hasDataSet() || rows.eof() || rows.fieldIndex(field) < 0)
        return {};
    return rows.value(rows.recordNo(), field);
}

ResultRowValues ResultGrid::currentRow() const
{
    return {textOf(currentValue(col::xt)), textOf(currentValue(col::xn)),
            textOf(currentValue(col::db)), textOf(currentValue(col::parentTable)),
            currentValue(col::mainText),   textOf(currentValue(col::description)),
            textOf(currentValue(col::schema))};
}

void ResultGrid::DBGrid1TitleClick(int column)
{
    if (!m_model->hasDataSet() || column < 0 || column >= m_model->columnCount())
        return;
    m_model->setBoldColumn(column);
    m_sortedColumn = column;
    const QString field = ResultGridModel::columns().at(column).field;
    if (m_model->dataSet().fieldIndex(field) < 0)
        return;
    m_model->setSortText(NextSortText(m_model->dataSet().sortText(), field, false));
    // The selection moved with its record; that record stays the current one.
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_model->dataSet().setRecordNo(current.row());
}

void ResultGrid::setEnabled(const QString &name, bool on)
{
    // Commands of features that are not built stay off whatever the row.
    if (QAction *action = m_window.action(name))
        action->setEnabled(on && m_window.isClaimed(name));
}

void ResultGrid::setVisible(const QString &name, bool on)
{
    if (QAction *action = m_window.action(name))
        action->setVisible(on);
}

void ResultGrid::applyFirstGroup(const FirstCommandGroup &group)
{
    setEnabled(QStringLiteral("ToolButton8"), group.showTableContents);
    setEnabled(QStringLiteral("ToolButton28"), group.findBaseTable);
    setEnabled(QStringLiteral("N79"), group.findBaseTable);
    setVisible(QStringLiteral("miTop100"), group.top100Values);
    setEnabled(QStringLiteral("ToolButton25"), group.top100Values);
    setVisible(QStringLiteral("N2"), group.baseTableItem);
    setVisible(QStringLiteral("N1"), group.copyName);
    setEnabled(QStringLiteral("tbNote"), group.note);
}

void ResultGrid::applySecondGroup(const FirstCommandGroup &first, const SecondCommandGroup &second)
{
    setEnabled(QStringLiteral("N33"), second.fieldCommands);
    setEnabled(QStringLiteral("N48"), second.fieldCommands);
    setEnabled(QStringLiteral("ToolButton8"), first.showTableContents);
    setEnabled(QStringLiteral("ToolButton28"), first.findBaseTable);
    setEnabled(QStringLiteral("N79"), first.findBaseTable);
    m_view->setToolTip(second.gridHint ? app::Translate(kGridHint) : QString());
    setVisible(QStringLiteral("N4"), second.compareTables);
    setEnabled(QStringLiteral("N31"), second.compareTables);
    setEnabled(QStringLiteral("N47"), second.compareTables);
    setVisible(QStringLiteral("N82"), second.compareTables);
    setEnabled(QStringLiteral("N46"), second.tableCommands);
    setEnabled(QStringLiteral("N30"), second.tableCommands);
    setEnabled(QStringLiteral("N51"), second.tableCommands);
    setVisible(QStringLiteral("N52"), second.noteItem);
}

// Rows of a linked MySQL server; returns false when the click ends here.
bool ResultGrid::applyLinkedMySql(const RowClickPlan &plan, const ResultRowValues &row)
{
    ContentPane &pane = ContentPane::of(m_window);
    switch (plan.linkedMySql) {
    case LinkedMySqlAction::None:
        return true;
    case LinkedMySqlAction::UserPrivileges: {
        switch2text(m_window);
        // Shown as it is: one privilege a line, not coloured.
        QString privileges = textOf(row.mainText);
        privileges.replace(QLatin1Char(' '), QLatin1Char('\n'));
        pane.memo()->setPlainText(app::Translate(QStringLiteral("Привилегии пользователя:")) +
                                  QLatin1Char('\n') + privileges);
        return false;
    }
    case LinkedMySqlAction::Nothing:
        return false;
    case LinkedMySqlAction::Trigger:
        switch2text(m_window);
        pane.showText(textOf(row.mainText));
        setVisible(QStringLiteral("N2"), plan.first.baseTableItem);
        setVisible(QStringLiteral("N1"), plan.first.copyName);
        return false;
    case LinkedMySqlAction::RoutineText:
    case LinkedMySqlAction::QueryContent: {
        static const QRegularExpression carriageReturn(QStringLiteral("&#x0D;"),
                                                       QRegularExpression::CaseInsensitiveOption);
        QString text;
        bool haveText = false;
        if (plan.linkedMySql == LinkedMySqlAction::RoutineText) {
            haveText = row.mainText.isValid();
            text = textOf(row.mainText);
        } else if (m_contentQuery) {
            const QStringList sql = m_contentQuery(row);
            // No text: this row has no query, and the pane keeps what it shows.
            if (!sql.isEmpty()) {
                db::Connection &connection = m_window.connection();
                try {
                    const db::ResultSet result = app::RunOnServer(m_window, [&] {
                        db::Query qContent(connection);
                        qContent.setSql(sql);
                        return qContent.open();
                    });
                    const int a = result.fieldIndex(QStringLiteral("a"));
                    if (a >= 0 && result.rowCount() > 0)
                        text = result.value(0, a).toString();
                    haveText = true;
                } catch (const db::CancelledError &) {
                    throw; // not an error: the status line says it, the pane keeps its text
                } catch (const db::DatabaseError &error) {
                    app::Dialogs::error(&m_window, app::QueryErrorMessage(error));
                }
            }
        }
        if (haveText) {
            pane.put(text.replace(carriageReturn, QStringLiteral("\r")));
            pane.colorize();
            pane.Replicate();
            pane.clearSelection();
            switch2text(m_window);
        }
        setVisible(QStringLiteral("N2"), plan.first.baseTableItem);
        setVisible(QStringLiteral("N1"), plan.first.copyName);
        return true;
    }
    }
    return true;
}

void ResultGrid::DBGrid1CellClick(const QModelIndex &index)
{
    m_keyMoveTimer->stop();
    if (index.isValid() && m_model->hasDataSet())
        m_model->dataSet().setRecordNo(index.row());
    ContentPane &pane = ContentPane::of(m_window);

    RowClickInput input;
    input.hasDataSet = m_model->hasDataSet();
    input.recordCount = rowCount();
    input.row = currentRow();
    input.linkedMySqlServers = m_window.LinkedMySqlServers;
    input.paneHasText = pane.hasText();
    const RowClickPlan plan = PlanRowClick(input);
    if (auto *mainText = m_window.widget<QTextEdit>(QStringLiteral("DBRichEdit1")))
        mainText->setPlainText(textOf(input.row.mainText));

    applyFirstGroup(plan.first);
    if (!applyLinkedMySql(plan, input.row))
        return;
    if (plan.updateFindInText)
        pane.updateFindInText(plan.findInText);

    switch (plan.pane) {
    case PaneAction::None:
        return;
    case PaneAction::DiskFile:
        // File rows come from the disk search, which reads their files.
        if (m_fileLoader)
            m_fileLoader(input.row);
        return;
    case PaneAction::KeepPane:
        switch2text(m_window);
        pane.put(QString());
        return;
    case PaneAction::ShowText:
        switch2text(m_window);
        pane.put(plan.paneText);
        pane.colorize();
        break;
    case PaneAction::OpenContent:
        switch2text(m_window);
        pane.put(QString());
        pane.OpenContent(input.row.db, input.row.xn, input.row.schema);
        break;
    }
    pane.Replicate();
    pane.clearSelection();
    applySecondGroup(plan.first, plan.second);
}

} // namespace view
