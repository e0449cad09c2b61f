#include "view/gui/TableView.h"

#include "app/gui/ColumnTitles.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "view/SortByTitle.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QUrl>

#include <algorithm>

namespace view {

TableView &TableView::of(app::MainWindow &window)
{
    if (auto *table = window.findChild<TableView *>(QStringLiteral("TableView"), Qt::FindDirectChildrenOnly))
        return *table;
    return *new TableView(window);
}

TableView::TableView(app::MainWindow &window)
    : QObject(&window), m_window(window), m_view(window.widget<QTableView>(QStringLiteral("DBGrid2"))),
      m_model(new TableViewModel(this))
{
    setObjectName(QStringLiteral("TableView"));
    Q_ASSERT(m_view);
    m_view->setModel(m_model);
    // A title in bold (the sorted column) is wider than before.
    connect(m_model, &QAbstractItemModel::headerDataChanged, m_view,
            [this] { app::FitColumnTitles(m_view); });
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setVisible(true);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *titles = m_view->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setCursor(Qt::PointingHandCursor);
    connect(titles, &QHeaderView::sectionClicked, this,
            [this](int column) { app::RunCommand(&m_window, [&] { DBGrid2TitleClick(column); }); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_attached)
                    m_model->resultSet().setRecordNo(current.row());
            });
    m_view->installEventFilter(this);
    // QTableView::doubleClicked fires on cells only; the drill-down wants every double click.
    m_view->viewport()->installEventFilter(this);
    titles->viewport()->installEventFilter(this);
    m_view->verticalHeader()->viewport()->installEventFilter(this);
}

int TableView::contentWidth(int column) const
{
    // A column of long texts (statements, addresses) would push the others out of sight.
    const int widest = std::max(kWidestColumn, m_view->viewport()->width() / 2);
    return std::min(widest, std::max(static_cast<QAbstractItemView *>(m_view)->sizeHintForColumn(column),
                                     m_view->horizontalHeader()->sectionSizeHint(column)));
}

void TableView::setDataSet(const db::ResultSet &rows)
{
    m_model->setResultSet(rows);
    m_model->setBoldColumn(-1);
    m_attached = true;
    // Each report gets the widths of its own contents, not those of the report shown before.
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, contentWidth(column));
    app::FitColumnTitles(m_view);
    if (m_model->rowCount() > 0)
        m_view->setCurrentIndex(m_model->index(0, 0));
}

void TableView::show(const db::ResultSet &rows)
{
    setDataSet(rows);
    switch2table(m_window);
}

void TableView::setColumnWidth(int column, int width)
{
    m_view->setColumnWidth(column, std::max(width, contentWidth(column)));
    app::FitColumnTitles(m_view);
}

void TableView::DBGrid2TitleClick(int column)
{
    if (!m_attached || column < 0 || column >= m_model->columnCount())
        return;
    m_model->setBoldColumn(column);
    m_sortedColumn = column;
    const QString field = m_model->resultSet().columnName(column);
    m_model->setSortText(NextSortText(m_model->sortText(), field, true));
    // The selection moved with its record; the commands that act on the current row (stopping a
    // process, drill-down) must find that record, not the one now at its old position.
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_model->resultSet().setRecordNo(current.row());
}

void TableView::DBGrid2KeyUp(int key)
{
    if (key != Qt::Key_F1 || !m_attached || m_model->columnCount() < 10)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    const QString text = m_model->data(m_model->index(current.row(), 9), Qt::DisplayRole).toString();
    if (!text.contains(QLatin1String("http")))
        return;
    // Only a web address is handed on: the cell's text comes from the server, and anything else
    // (a local file, a program) must not be opened by a key press.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;
    app::Dialogs::openAddress(url);
}

bool TableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        app::RunCommand(&m_window, [&] { DBGrid2KeyUp(key); });
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched != m_view && DBGrid2DblClick &&
        !m_window.serverBusy())
        app::RunCommand(&m_window, [&] { DBGrid2DblClick(); });
    return QObject::eventFilter(watched, event);
}

} // namespace view
