#include "search/gui/SearchCommands.h"

#include "app/gui/RadioGroup.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/JobsAccess.h"
#include "search/KindFlags.h"
#include "search/ObjectSearchBatch.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultRow.h"
#include "search/Wildcards.h"
#include "search/gui/SearchControls.h"
#include "search/gui/SearchHistoryState.h"
#include "view/RowClick.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ViewSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace search {

using namespace Qt::StringLiterals;

SearchCommands::SearchCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    // The grid, the pane and the history exist from the start so that their handlers are in place.
    view::ResultGrid::of(window);
    view::ContentPane::of(window);
    SearchHistoryState &history = SearchHistoryState::of(window);

    connectAction(QStringLiteral("ToolButton1"), [this] { ToolButton1Click(); });
    connectAction(QStringLiteral("N10"), [this] { ToolButton1Click(); });
    connectAction(QStringLiteral("ToolButton5"), [&history] { history.ToolButton5Click(); });
    connectAction(QStringLiteral("N14"), [&history] { history.ToolButton5Click(); });
    connectAction(QStringLiteral("ToolButton6"), [&history] { history.ToolButton6Click(); });
    connectAction(QStringLiteral("N15"), [&history] { history.ToolButton6Click(); });

    if (auto *edit = window.widget<QPlainTextEdit>(u"Edit1"_s)) {
        m_edit1 = edit;
        edit->installEventFilter(this);
    }
    if (auto *memo = window.widget<QTextEdit>(u"Memo1"_s)) {
        m_memoViewport = memo->viewport();
        memo->viewport()->installEventFilter(this);
        connect(memo, &QTextEdit::selectionChanged, this, [this] {
            // A drag selects step by step: search once, when the button is released.
            if (QGuiApplication::mouseButtons() != Qt::NoButton)
                m_selectionPending = true;
            else
                searchSelection();
        });
    }
}

SearchCommands::~SearchCommands() = default;

bool SearchCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit1 && event->type() == QEvent::KeyPress) {
        if (Edit1KeyPress(static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    if (watched == m_memoViewport && event->type() == QEvent::MouseButtonRelease && m_selectionPending) {
        m_selectionPending = false;
        searchSelection();
    }
    return app::CommandsBase::eventFilter(watched, event);
}

bool SearchCommands::Edit1KeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // While the server works the key is taken and dropped: no search now, none queued.
    if (!window().serverBusy())
        app::RunCommand(&window(), [this] { ToolButton1Click(); });
    return true;
}

void SearchCommands::searchSelection()
{
    if (m_searching || window().serverBusy() || !isChecked(window(), u"CheckBox2"_s))
        return;
    auto *memo = window().widget<QTextEdit>(u"Memo1"_s);
    const QString selected = memo ? memo->textCursor().selectedText() : QString();
    if (selected.isEmpty())
        return;
    // selectedText marks line ends with the paragraph separator.
    QString text = selected;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    window().widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(text);
    app::RunCommand(&window(), [this] { ToolButton1Click(); });
}

void SearchCommands::ToolButton1Click()
{
    app::MainWindow &w = window();
    const QScopedValueRollback searching(m_searching, true);
    view::switch2text(w);
    w.SearchSource = QStringLiteral("MSSQL");
    StartNewResult(w);
    // A cancel shows what the search found before it (nothing, for the object search); the
    // commands below then follow that, and the cancel reaches the status line after them.
    std::exception_ptr cancel;
    try {
        auto *scope = w.widget<app::RadioGroup>(u"RadioGroup1"_s);
        if (scope && scope->itemIndex() == 3) {
            if (m_findTable)
                m_findTable();
        } else {
            Find();
        }
    } catch (const db::CancelledError &) {
        cancel = std::current_exception();
    }

    view::ResultGrid &grid = view::ResultGrid::of(w);
    // A row whose text the search already showed (a table's columns, a column's details, a job)
    // keeps it; the others have their source loaded from the server.
    const QVariant name = grid.currentValue(ResultColumn::xn);
    const QString shown = view::MainTextForPane(grid.currentValue(ResultColumn::mainText).toString());
    if (!cancel && name.isValid() && shown.isEmpty())
        view::ContentPane::of(w).OpenContent(grid.currentValue(ResultColumn::db).toString(), name.toString(),
                                             grid.currentValue(ResultColumn::schema).toString());

    const bool haveRows = grid.rowCount() > 0;
    enableIfServed(w, u"ToolButton19"_s, haveRows);
    enableIfServed(w, u"Excel1"_s, haveRows);
    const bool haveParent = !grid.currentValue(ResultColumn::parentTable).toString().isEmpty();
    enableIfServed(w, u"ToolButton28"_s, haveParent);
    enableIfServed(w, u"N79"_s, haveParent);
    if (cancel)
        std::rethrow_exception(cancel);
}

void SearchCommands::Find()
{
    app::MainWindow &w = window();
    RecordSearchText(w);
    view::ContentPane &pane = view::ContentPane::of(w);
    pane.memo()->clear();
    app::WaitCursor wait;

    auto *edit = w.widget<QPlainTextEdit>(u"Edit1"_s);
    const QString pattern = WrapInWildcards(edit->toPlainText(), isChecked(w, u"CheckBox1"_s));
    edit->setPlainText(pattern);

    const QString database = w.widget<QComboBox>(u"ComboBox1"_s)->currentText();
    ObjectSearchRequest request;
    request.pattern = pattern;
    auto *scope = w.widget<app::RadioGroup>(u"RadioGroup1"_s);
    request.scope = scope ? scope->itemIndex() : 0;
    request.allKinds = isChecked(w, u"RadioButton1"_s);
    for (const KindFlag &flag : KindFlags())
        request.kinds.insert(flag.parameter, isChecked(w, flag.checkBox));
    request.createdFrom = w.widget<QDateTimeEdit>(u"DateTimePicker1"_s)->dateTime();
    request.createdTo = w.widget<QDateTimeEdit>(u"DateTimePicker2"_s)->dateTime();

    if (!m_qFind)
        m_qFind = std::make_unique<db::Query>(w.connection());
    db::Query &qFind = *m_qFind;
    db::Connection &connection = w.connection();
    JobsDecision jobs;
    const db::ResultSet rows = app::RunOnServer(w, [&] {
        qFind.close();
        connection.setCurrentDatabase(database);
        jobs = DecideJobsPart(connection, request);
        qFind.setSql(BuildQFO(jobs.part));
        request.database = connection.currentDatabase();
        BindObjectSearchParameters(qFind, request);
        return qFind.open();
    });

    view::ResultGrid &grid = view::ResultGrid::of(w);
    grid.setDataSet(rows);
    // Built again after a language change: the count stays, its words follow the language.
    const bool jobsLeftOut = jobs.leftOutForRights;
    const auto jobsNote = [jobsLeftOut] { return jobsLeftOut ? u" "_s + JobsLeftOutText() : QString(); };
    if (grid.rowCount() == 0) {
        w.setStatusText(0, std::function<QString()>(
                               [pattern, jobsNote] { return NotFoundStatusText(pattern) + jobsNote(); }));
        return;
    }
    w.HighlightText = HighlightTextOf(pattern);
    pane.showText(view::MainTextForPane(grid.currentValue(ResultColumn::mainText).toString()));
    w.setStatusText(0, std::function<QString()>([rows = grid.rowCount(), jobsNote] {
                        return FoundStatusText(rows) + jobsNote();
                    }));
}

} // namespace search
