#include "tools/gui/WorkbookExportCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/WaitCursor.h"
#include "db/ResultSet.h"
#include "tools/WorkbookWriter.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace tools {

using namespace Qt::StringLiterals;

namespace {

// Widths of the result grid's columns B to H in the workbook, in character units.
constexpr double resultGridWidths[] = {20, 10, 30, 30, 30, 10, 100};

} // namespace

WorkbookExportCommands::WorkbookExportCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    for (const char *name : {"ToolButton19", "Excel1"})
        connectAction(QString::fromLatin1(name), [this] { ExportResultGrid(); });
    connectAction(u"Excel2"_s, [this] { ExportTableView(); });
}

void WorkbookExportCommands::ExportResultGrid()
{
    view::ResultGridModel &model = view::ResultGrid::of(window()).model();
    const db::ResultSet &rows = model.dataSet();
    // Values by field name: a field list has no `rows`, and main_text has no grid column.
    QList<WorkbookColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString field = view::ResultGridModel::columns().at(c).field;
        columns.append({model.headerData(c, Qt::Horizontal).toString(), rows.fieldIndex(field),
                        c < int(std::size(resultGridWidths)) ? resultGridWidths[c] : 0});
    }
    const auto *edit1 = window().widget<QPlainTextEdit>(u"Edit1"_s);
    exportRows(edit1 ? edit1->toPlainText() : QString(), columns, rows);
}

void WorkbookExportCommands::ExportTableView()
{
    view::TableViewModel &model = view::TableView::of(window()).model();
    QList<WorkbookColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        columns.append({model.headerData(c, Qt::Horizontal).toString(), c, 0});
    exportRows(app::Translate(u"Результат запроса"_s), columns, model.resultSet());
}

void WorkbookExportCommands::exportRows(const QString &sheetName, const QList<WorkbookColumn> &columns,
                                        const db::ResultSet &rows)
{
    app::MainWindow &w = window();
    QString path =
        app::Dialogs::saveFileName(&w, app::Translate(u"Сохранить результаты в Excel"_s), QString(),
                                   app::Translate(u"Книги Excel"_s) + u" (*.xlsx)"_s, u"xlsx"_s);
    if (path.isEmpty())
        return;
    // The dialog adds the suffix only to a name without one ("report.v2" stays): the suffix added
    // here is past its question about replacing a file, so it is asked here.
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive)) {
        path += u".xlsx"_s;
        if (QFileInfo::exists(path) &&
            !app::Dialogs::confirm(&w,
                                   app::Translate(u"Файл %1 уже существует. Заменить его?"_s)
                                       .arg(QDir::toNativeSeparators(path)),
                                   app::Translate(u"Подтверждение"_s)))
            return;
    }

    int cut = 0;
    {
        app::WaitCursor wait;
        cut = WriteWorkbook(path, ValidSheetName(sheetName, app::Translate(u"Результат запроса"_s)), columns,
                            rows);
    }
    if (cut > 0)
        w.setStatusText(0, app::Translate(u"Тексты, обрезанные до 32767 символов:"_s) + u' ' +
                               QString::number(cut));
    if (!app::Dialogs::openWithDefaultApplication(path))
        app::Dialogs::information(&w, app::Translate(u"Книга сохранена, но открыть её не удалось:"_s) + u' ' +
                                          QDir::toNativeSeparators(path));
}

} // namespace tools
