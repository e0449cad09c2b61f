#include "notes/gui/DescriptionCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "notes/DescriptionSql.h"
#include "notes/gui/DescriptionDialog.h"
#include "search/TypeLabels.h"
#include "view/RowDatabase.h"
#include "view/gui/ResultGrid.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <optional>

namespace notes {

using namespace Qt::StringLiterals;

namespace {

void bindKey(db::Query &query, const DescriptionKey &key)
{
    query.setParameter(u"tn"_s, key.tableName, db::ParamType::Unicode);
    if (key.fieldName)
        query.setParameter(u"fn"_s, *key.fieldName, db::ParamType::Unicode);
}

} // namespace

DescriptionCommands::DescriptionCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    connectAction(u"N47"_s, [this] { N47Click(); });
    connectAction(u"N48"_s, [this] { N48Click(); });
    connectAction(u"N52"_s, [this] { N52Click(); });
    connectAction(u"tbNote"_s, [this] { N52Click(); });
}

void DescriptionCommands::N47Click()
{
    const view::ResultRowValues row = view::ResultGrid::of(window()).currentRow();
    editDescription({row.xn, std::nullopt}, app::Translate(u"Описание таблицы"_s) + u" \""_s + row.xn + u'"');
}

void DescriptionCommands::N48Click()
{
    const view::ResultRowValues row = view::ResultGrid::of(window()).currentRow();
    editDescription({row.parentTable, row.xn},
                    app::Translate(u"Описание поля"_s) + u" \""_s + row.parentTable + u'.' + row.xn + u'"');
}

void DescriptionCommands::N52Click()
{
    const view::ResultRowValues row = view::ResultGrid::of(window()).currentRow();
    if (search::HasLabel(row.xt, search::TypeLabel::Column))
        N48Click();
    else
        N47Click();
}

void DescriptionCommands::editDescription(const DescriptionKey &key, const QString &caption)
{
    app::MainWindow &w = window();
    db::Connection &connection = w.connection();
    const view::ResultRowValues row = view::ResultGrid::of(w).currentRow();
    // The description belongs to the row's database, whichever one the connection was left in.
    const std::optional<QString> rowDatabase = view::RowDatabase(w.SearchSource, row.db);
    const QString databaseName =
        rowDatabase ? *rowDatabase : w.widget<QComboBox>(u"ComboBox1"_s)->currentText();

    // Runs one step; a server error is shown as the common message and reported as false.
    auto step = [&](auto &&work) {
        try {
            app::RunOnServer(w, work);
            return true;
        } catch (const db::CancelledError &) {
            throw;
        } catch (const db::DatabaseError &error) {
            app::Dialogs::error(&w, app::QueryErrorMessage(error));
            return false;
        }
    };

    bool tableExists = false;
    if (!step([&] {
            if (rowDatabase)
                connection.setCurrentDatabase(*rowDatabase);
            db::Query check(connection);
            check.setSql(DescriptionTableCheckSql());
            tableExists = check.open().rowCount() > 0;
        }))
        return;
    if (!tableExists) {
        const QString question =
            app::Translate(u"Описания таблиц и полей для базы данных '"_s) + databaseName +
            app::Translate(
                u"' дожны находиться в таблице FieldDescriptions, которая сейчас отсутствует. Создать её?"_s);
        if (!app::Dialogs::confirm(&w, question, app::Translate(u"Внимание"_s),
                                   app::DialogRequest::InformationIcon))
            return;
        if (!step([&] {
                db::Query create(connection);
                create.setSql(CreateDescriptionTableSql());
                create.execute();
            }))
            return;
    }

    TForm5 dialog(&w);
    bool found = false;
    QString stored;
    if (!step([&] {
            db::Query read(connection);
            read.setSql(ReadDescriptionSql(key));
            bindKey(read, key);
            const db::ResultSet &rows = read.open();
            found = rows.rowCount() > 0;
            if (found)
                stored = rows.value(0, u"Description"_s).toString();
        }))
        return;
    // char(255) comes back blank-padded.
    dialog.Memo1->setPlainText(stored.trimmed());
    dialog.setSubject(caption);

    // A refused save brings the dialog back with the text as typed, so nothing the user wrote is
    // lost; "Отмена" then leaves the stored description as it was.
    while (app::Dialogs::exec(&dialog) == QDialog::Accepted) {
        const QString typed = dialog.Memo1->toPlainText();
        if (step([&] {
                db::Query save(connection);
                save.setSql(found ? UpdateDescriptionSql(key) : InsertDescriptionSql(key));
                bindKey(save, key);
                save.setParameter(u"descr"_s, found ? typed : typed.trimmed(), db::ParamType::Unicode);
                save.execute();
            })) {
            // A field list in the grid shows the descriptions: it shows the saved one at once.
            view::ResultGrid::of(w).refresh();
            return;
        }
    }
}

} // namespace notes
