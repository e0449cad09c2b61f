#pragma once

#include <QString>
#include <QVariant>

namespace view {

// What a click on a row of the result grid does, decided from the row's values alone so that the
// rules can be checked without a window. The grid applies the plan: command states, then what
// reaches the content pane.

struct ResultRowValues
{
    QString xt;
    QString xn;
    QString db;
    QString parentTable;
    QVariant mainText; // invalid = NULL
    QString description;
    QString schema; // of the row's object, or of the table of a column; empty when not known
};

struct RowClickInput
{
    bool hasDataSet = false; // a data set is attached and open
    int recordCount = 0;
    ResultRowValues row;
    QString linkedMySqlServers; // names of linked MySQL servers, each preceded by ","
    bool paneHasText = false;   // the content pane before the new text arrives
};

// Commands updated first, whatever the row.
struct FirstCommandGroup
{
    bool showTableContents = false; // ToolButton8
    bool findBaseTable = false;     // ToolButton28, N79
    bool top100Values = false;      // miTop100 visible, ToolButton25 enabled
    bool baseTableItem = false;     // N2 visible
    bool copyName = false;          // N1 visible
    bool note = false;              // tbNote
};

// Commands updated once a row's text has reached the pane.
struct SecondCommandGroup
{
    bool fieldCommands = false; // N33, N48
    bool gridHint = false;      // hint of DBGrid1
    bool compareTables = false; // N4 visible; N31, N47 enabled; N82 visible
    bool tableCommands = false; // N46, N30, N51
    bool noteItem = false;      // N52 visible
};

enum class LinkedMySqlAction {
    None,           // not a row of a linked MySQL server
    UserPrivileges, // pane set directly to the privilege list, uncoloured
    Nothing,        // index rows show nothing
    Trigger,        // main_text through the highlighter
    RoutineText,    // procedures and functions: main_text (only when not NULL)
    QueryContent,   // the content query of the linked-server search
};

enum class PaneAction {
    None,        // stop before the pane (no data set, or nothing to show)
    DiskFile,    // load the file Edit3\xn
    KeepPane,    // main_text is NULL: the pane keeps its text, the second group its state
    ShowText,    // colour paneText into the pane
    OpenContent, // main_text is empty: fetch the object's source from the server
};

struct RowClickPlan
{
    FirstCommandGroup first;
    LinkedMySqlAction linkedMySql = LinkedMySqlAction::None;
    // The rest of the plan applies; false only for the MySQL rows that end the click.
    bool continues = true;
    bool updateFindInText = false; // N3 visible / ToolButton30 enabled from findInText
    bool findInText = false;
    PaneAction pane = PaneAction::None;
    QString paneText;
    bool updateSecondGroup = false;
    SecondCommandGroup second;
};

RowClickPlan PlanRowClick(const RowClickInput &input);

// main_text as the pane shows it: the line marker "&#x14;" (any case) becomes a line break and
// any "#x14;" left over is dropped.
QString MainTextForPane(const QString &mainText);

// True when the row's db names a linked MySQL server (a plain substring test, as the list is
// built; an empty db never matches).
bool IsLinkedMySqlRow(const QString &db, const QString &linkedMySqlServers);

} // namespace view
