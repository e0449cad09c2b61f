#include "search/gui/DiskSearchCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/ProgressShown.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/DiskFileError.h"
#include "search/DiskFileText.h"
#include "search/DiskScriptSearchRun.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultRow.h"
#include "search/ResultStore.h"
#include "search/gui/SearchControls.h"
#include "search/gui/SearchHistoryState.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ViewSwitch.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>

#include <stdexcept>

namespace search {

using namespace Qt::StringLiterals;

namespace {

// The message of the general error display for a file the search could not read.
std::runtime_error fileError(const DiskFileError &error)
{
    const QString text =
        app::Translate(u"Не удалось прочитать файл"_s) + u" "_s + error.path() + u": "_s + error.reason();
    return std::runtime_error(text.toStdString());
}

} // namespace

void ShowResultTable(app::MainWindow &window, db::Query &qRes)
{
    const db::ResultSet rows = app::RunOnServer(window, [&qRes] {
        qRes.close();
        qRes.setSql(ResultStore::ReadRowsLines());
        return qRes.open();
    });
    view::ResultGrid::of(window).setDataSet(rows);
}

DiskSearchCommands::DiskSearchCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    setObjectName(u"DiskSearchCommands"_s);
    connectAction(u"ToolButton18"_s, [this] { ToolButton18Click(); });
    connectAction(u"N49"_s, [this] { N49Click(); });
    if (auto *button = window.widget<QAbstractButton>(u"Button6"_s)) {
        connect(button, &QAbstractButton::clicked, this,
                [this] { app::RunCommand(&this->window(), [this] { Button6Click(); }); });
    }
    if (auto *edit = window.widget<QLineEdit>(u"Edit3"_s)) {
        m_edit3 = edit;
        edit->installEventFilter(this);
    }
    view::ResultGrid &grid = view::ResultGrid::of(window);
    grid.setFileRowLoader([this](const view::ResultRowValues &row) { loadFileRow(row.xn); });
    connect(grid.view(), &QTableView::doubleClicked, this,
            [this] { app::RunCommand(&this->window(), [this] { openFileRow(); }); });
}

DiskSearchCommands::~DiskSearchCommands() = default;

DiskSearchCommands *DiskSearchCommands::of(app::MainWindow &window)
{
    return window.findChild<DiskSearchCommands *>(u"DiskSearchCommands"_s, Qt::FindDirectChildrenOnly);
}

bool DiskSearchCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit3 && event->type() == QEvent::MouseButtonPress)
        app::RunCommand(&window(), [this] { Button6Click(); });
    return app::CommandsBase::eventFilter(watched, event);
}

QString DiskSearchCommands::folder() const
{
    auto *edit = window().widget<QLineEdit>(u"Edit3"_s);
    return edit ? edit->text() : QString();
}

void DiskSearchCommands::Button6Click()
{
    const QString chosen =
        app::Dialogs::folder(&window(), app::Translate(u"Выберите каталог для поиска на диске:"_s));
    if (chosen.isEmpty())
        return;
    if (auto *edit = window().widget<QLineEdit>(u"Edit3"_s))
        edit->setText(chosen);
}

void DiskSearchCommands::ToolButton18Click()
{
    app::MainWindow &w = window();
    // Without a folder the search would walk the whole file system.
    if (folder().trimmed().isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"Не задан путь для поиска на диске"_s));
        return;
    }
    w.SearchSource = u"MSSQL"_s;
    view::switch2text(w);
    RecordSearchText(w);
    StartNewResult(w);
    view::ContentPane::of(w).memo()->clear();
    app::WaitCursor wait;

    db::Connection &connection = w.connection();
    app::RunOnServer(w, [&connection] {
        db::Query createRes(connection);
        ResultStore::Recreate(createRes);
    });
    const bool finished = Button7Click();

    view::ResultGrid &grid = view::ResultGrid::of(w);
    const int rows = grid.rowCount();
    enableIfServed(w, u"ToolButton19"_s, rows > 0);
    enableIfServed(w, u"Excel1"_s, rows > 0);
    auto *edit1 = w.widget<QPlainTextEdit>(u"Edit1"_s);
    if (!finished)
        w.setStatusText(0, CancelledSearchStatusText(rows));
    else
        w.setStatusText(0, rows > 0 ? FoundStatusText(rows)
                                    : NotFoundStatusText(edit1 ? edit1->toPlainText() : QString()));
}

bool DiskSearchCommands::Button7Click()
{
    app::MainWindow &w = window();
    DiskScriptSearchRequest request;
    auto *edit1 = w.widget<QPlainTextEdit>(u"Edit1"_s);
    request.needle = DiskSearchNeedle(edit1 ? edit1->toPlainText() : QString());
    auto *scope = w.widget<app::RadioGroup>(u"RadioGroup1"_s);
    request.scope = scope ? scope->itemIndex() : 0;
    request.from = w.widget<QDateTimeEdit>(u"DateTimePicker1"_s)->dateTime();
    request.to = w.widget<QDateTimeEdit>(u"DateTimePicker2"_s)->dateTime();
    const QString searchFolder = folder();

    auto *bar = w.widget<QProgressBar>(u"ProgressBar1"_s);
    bool finished = true;
    {
        const app::ProgressShown shown(bar);
        const auto progress = ProgressToBar(w);
        // The rows of this search replace those of the last one in the table.
        m_foundPaths.clear();
        QList<DiskScriptHit> hits;
        auto remember = [&] {
            for (const DiskScriptHit &hit : hits)
                m_foundPaths.insert(hit.name, hit.path);
        };
        db::Connection &connection = w.connection();
        try {
            // The walk, the scan (on threads of its own) and the inserts run on the worker.
            app::RunOnServer(w, [&] {
                RunDiskScriptSearch(
                    connection, searchFolder, request,
                    [&progress](qsizetype done, qsizetype total) { progress(done, total); }, &hits);
            });
        } catch (const DiskFileError &error) {
            remember();
            throw fileError(error);
        } catch (const db::ConnectionDroppedError &) {
            throw; // the result table went with the connection
        } catch (const db::CancelledError &) {
            // The rows inserted before the cancel are shown.
            finished = false;
        }
        remember();
    }
    if (!m_qRes)
        m_qRes = std::make_unique<db::Query>(w.connection());
    ShowResultTable(w, *m_qRes);
    return finished;
}

void DiskSearchCommands::loadFileRow(const QString &name)
{
    // A file the search found is opened by the bytes the walk gave: its shown name may be the
    // lossy decoding of a name that is not valid in the locale's encoding.
    QByteArray path = m_foundPaths.value(name);
    if (path.isEmpty()) {
        const QString rowPath = DiskFileRowPath(folder(), name);
        if (rowPath.isEmpty())
            throw fileError(DiskFileError(name, app::Translate(u"файл не лежит в каталоге поиска"_s)));
        path = QFile::encodeName(rowPath);
    }
    try {
        view::ContentPane::of(window()).showText(ReadDiskFileText(path));
    } catch (const DiskFileError &error) {
        throw fileError(error);
    }
}

void DiskSearchCommands::openFileRow()
{
    view::ResultGrid &grid = view::ResultGrid::of(window());
    if (grid.currentValue(ResultColumn::db).toString() != app::Translate(u"Диск"_s))
        return;
    const QString path = DiskFileRowPath(folder(), grid.currentValue(ResultColumn::xn).toString());
    if (path.isEmpty())
        return;
    app::Dialogs::openWithDefaultApplication(path);
}

} // namespace search
