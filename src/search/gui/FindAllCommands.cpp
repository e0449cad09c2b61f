#include "search/gui/FindAllCommands.h"

#include "app/gui/ProgressShown.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/AllDatabasesSearch.h"
#include "search/JobsAccess.h"
#include "search/KindFlags.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultRow.h"
#include "search/ResultStore.h"
#include "search/Wildcards.h"
#include "search/gui/DiskSearchCommands.h"
#include "search/gui/SearchControls.h"
#include "search/gui/SearchHistoryState.h"
#include "view/RowClick.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ViewSwitch.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>

namespace search {

using namespace Qt::StringLiterals;

FindAllCommands::FindAllCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    connectAction(u"ToolButton2"_s, [this] { FindAll(); });
    connectAction(u"N11"_s, [this] { FindAll(); });
}

FindAllCommands::~FindAllCommands() = default;

void FindAllCommands::FindAll()
{
    app::MainWindow &w = window();
    view::switch2text(w);
    w.SearchSource = u"MSSQL"_s;
    RecordSearchText(w);
    StartNewResult(w);
    view::ContentPane &pane = view::ContentPane::of(w);
    pane.memo()->clear();
    app::WaitCursor wait;
    auto *bar = w.widget<QProgressBar>(u"ProgressBar1"_s);
    const app::ProgressShown shown(bar);

    auto *edit1 = w.widget<QPlainTextEdit>(u"Edit1"_s);
    const QString pattern = WrapInWildcards(edit1->toPlainText(), isChecked(w, u"CheckBox1"_s));
    edit1->setPlainText(pattern);

    ObjectSearchRequest request;
    request.pattern = pattern;
    // Scope 3 (table contents) has no all-databases form. Bound as it is, the batch searches the
    // objects by name and text as in scope 0 but finds no jobs, and the files as in scope 0.
    auto *scope = w.widget<app::RadioGroup>(u"RadioGroup1"_s);
    request.scope = scope ? scope->itemIndex() : 0;
    request.allKinds = isChecked(w, u"RadioButton1"_s);
    for (const KindFlag &flag : KindFlags())
        request.kinds.insert(flag.parameter, isChecked(w, flag.checkBox));
    request.createdFrom = w.widget<QDateTimeEdit>(u"DateTimePicker1"_s)->dateTime();
    request.createdTo = w.widget<QDateTimeEdit>(u"DateTimePicker2"_s)->dateTime();

    // The databases as read at connection time: the items of the database box.
    QStringList databases;
    if (auto *box = w.widget<QComboBox>(u"ComboBox1"_s)) {
        for (int i = 0; i < box->count(); ++i)
            databases << box->itemText(i);
    }
    auto *folderBox = w.widget<QLineEdit>(u"Edit3"_s);
    const bool withFiles = AllDatabasesSearchIncludesFiles(folderBox ? folderBox->text() : QString(),
                                                           request.allKinds, request.kinds);
    if (bar)
        bar->setValue(0);
    if (!m_qFindAll)
        m_qFindAll = std::make_unique<db::Query>(w.connection());
    if (!m_qRes)
        m_qRes = std::make_unique<db::Query>(w.connection());

    db::Connection &connection = w.connection();
    db::Query &qFindAll = *m_qFindAll;
    const auto progress = ProgressToBar(w);
    bool tableReady = false;
    bool finished = true;
    JobsDecision jobs;
    QString home;
    try {
        app::RunOnServer(w, [&] {
            jobs = DecideJobsPart(connection, request);
            db::Query createRes(connection);
            ResultStore::Recreate(createRes);
            tableReady = true;
            SearchAllDatabases(
                connection, qFindAll, databases, jobs.part,
                [&request](db::Query &query, const QString &database) {
                    ObjectSearchRequest forDatabase = request;
                    forDatabase.database = database;
                    BindObjectSearchParameters(query, forDatabase);
                },
                progress, &home);
        });
    } catch (const db::ConnectionDroppedError &) {
        throw; // the result table went with the connection
    } catch (const db::CancelledError &) {
        // The cancelled request refused the switch back to the user's database: a request of
        // its own makes it current again.
        if (!home.isEmpty())
            app::RunOnServer(w, [&] { connection.setCurrentDatabase(home); });
        // The rows of the databases searched before the cancel are shown; without a table there
        // is nothing to show, and the grid stays empty.
        if (!tableReady)
            throw;
        finished = false;
    }

    DiskSearchCommands *disk = DiskSearchCommands::of(w);
    if (finished && disk && withFiles)
        finished = disk->Button7Click();
    else
        ShowResultTable(w, *m_qRes);
    if (bar)
        bar->setValue(100);

    view::ResultGrid &grid = view::ResultGrid::of(w);
    w.HighlightText = HighlightTextOf(pattern);
    pane.showText(view::MainTextForPane(grid.currentValue(ResultColumn::mainText).toString()));

    const int rows = grid.rowCount();
    enableIfServed(w, u"ToolButton19"_s, rows > 0);
    enableIfServed(w, u"Excel1"_s, rows > 0);
    QString status;
    if (!finished)
        status = CancelledSearchStatusText(rows);
    else
        status = rows > 0 ? FoundStatusText(rows) : NotFoundStatusText(edit1->toPlainText());
    if (jobs.leftOutForRights)
        status += u" "_s + JobsLeftOutText();
    w.setStatusText(0, status);
}

} // namespace search
