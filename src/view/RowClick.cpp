#include "view/RowClick.h"

#include "search/TypeLabels.h"

#include <QRegularExpression>

namespace view {

using search::HasLabel;
namespace Label = search::TypeLabel;

QString MainTextForPane(const QString &mainText)
{
    static const QRegularExpression separator(QStringLiteral("&#x14;"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression leftover(QStringLiteral("#x14;"), QRegularExpression::CaseInsensitiveOption);
    QString text = mainText;
    text.replace(separator, QStringLiteral("\r"));
    text.remove(leftover);
    return text;
}

bool IsLinkedMySqlRow(const QString &db, const QString &linkedMySqlServers)
{
    return !db.isEmpty() && linkedMySqlServers.contains(db);
}

RowClickPlan PlanRowClick(const RowClickInput &input)
{
    const ResultRowValues &row = input.row;
    RowClickPlan plan;

    FirstCommandGroup &first = plan.first;
    first.showTableContents = HasLabel(row.xt, Label::Table);
    first.findBaseTable = !row.parentTable.isEmpty();
    first.top100Values = HasLabel(row.xt, Label::Column);
    first.baseTableItem = !row.parentTable.isEmpty();
    first.copyName = !row.xn.isEmpty();
    first.note = first.showTableContents || first.top100Values;

    if (input.hasDataSet && IsLinkedMySqlRow(row.db, input.linkedMySqlServers)) {
        if (HasLabel(row.xt, Label::User)) {
            plan.linkedMySql = LinkedMySqlAction::UserPrivileges;
            plan.continues = false;
        } else if (HasLabel(row.xt, Label::Index)) {
            plan.linkedMySql = LinkedMySqlAction::Nothing;
            plan.continues = false;
        } else if (HasLabel(row.xt, Label::Trigger)) {
            plan.linkedMySql = LinkedMySqlAction::Trigger;
            plan.continues = false;
        } else if (HasLabel(row.xt, Label::Procedure) || HasLabel(row.xt, Label::Function)) {
            plan.linkedMySql = LinkedMySqlAction::RoutineText;
        } else {
            plan.linkedMySql = LinkedMySqlAction::QueryContent;
        }
        if (!plan.continues)
            return plan;
    }

    if (!input.hasDataSet || input.recordCount == 0)
        return plan;

    plan.updateFindInText = true;
    plan.findInText = input.paneHasText;

    if (HasLabel(row.db, Label::Disk)) {
        plan.pane = PaneAction::DiskFile;
        return plan;
    }

    if (!row.mainText.isValid() || row.mainText.isNull()) {
        plan.pane = PaneAction::KeepPane;
        return plan;
    }
    plan.paneText = MainTextForPane(row.mainText.toString());
    plan.pane = plan.paneText.isEmpty() ? PaneAction::OpenContent : PaneAction::ShowText;

    plan.updateSecondGroup = true;
    SecondCommandGroup &second = plan.second;
    second.fieldCommands = first.top100Values;
    second.gridHint = first.showTableContents;
    second.compareTables = first.showTableContents || HasLabel(row.xt, Label::TemporaryTable);
    second.tableCommands = first.showTableContents;
    second.noteItem = first.showTableContents || first.top100Values;
    return plan;
}

} // namespace view
