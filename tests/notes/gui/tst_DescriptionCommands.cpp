#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Query.h"
#include "notes/gui/DescriptionDialog.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ObjectDetailsCommands.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString kCheck = u"select *  from sysobjects where name = 'FieldDescriptions'"_s;

// A step of the conversation with the server, named for comparison: "USE [x]", "check",
// "create", "read", "update", "insert".
QString stepOf(const TdsRequest &request)
{
    const QString sql = request.sql.simplified();
    if (sql.startsWith(u"USE ["_s))
        return sql;
    if (sql.contains(u"from sysobjects where name = 'FieldDescriptions'"_s))
        return u"check"_s;
    for (const char *verb : {"create", "select", "update", "insert"}) {
        if (sql.startsWith(QLatin1String(verb)) && sql.contains(u"FieldDescriptions"_s))
            return QLatin1String(verb) == "select"_L1 ? u"read"_s : QString::fromLatin1(verb);
    }
    return {};
}

// What a dialog handler does with the description dialog.
struct DialogTurn
{
    QString type;      // empty: "Отмена"
    bool save = false; // "Сохранить"
};

} // namespace

Q_DECLARE_METATYPE(DialogTurn)

// The description commands against the scripted server: the statements in order, the names and
// text as Unicode parameters, the prompt and the dialog.
class TestDescriptionCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> rows;
    QStringList shownTexts; // Memo1 each time the dialog came up
    QStringList shownCaptions;

    void attach(const QList<QVariantList> &data)
    {
        server->answer(u"select rows"_s, TdsReply().resultSet(resultTableColumns(), data));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({u"select rows"_s});
        view::ResultGrid::of(*window).setDataSet(rows->open());
        server->clearRequests();
    }

    // The row click enables the commands that fit the row; here the row is attached directly.
    void trigger(const QString &name)
    {
        QAction *action = window->action(name);
        action->setEnabled(true);
        action->trigger();
    }

    void queueTurns(const QList<DialogTurn> &turns)
    {
        for (const DialogTurn &turn : turns) {
            dialogs->queueDialog([this, turn](QDialog *dialog) {
                auto *form = qobject_cast<notes::TForm5 *>(dialog);
                if (!form)
                    return int(QDialog::Rejected);
                shownTexts << form->Memo1->toPlainText();
                shownCaptions << form->windowTitle();
                if (!turn.save)
                    return int(QDialog::Rejected);
                form->Memo1->setPlainText(turn.type);
                return int(QDialog::Accepted);
            });
        }
    }

    QStringList steps() const
    {
        QStringList names;
        for (const TdsRequest &request : server->requests()) {
            const QString step = stepOf(request);
            if (!step.isEmpty())
                names << step;
        }
        return names;
    }

    // name -> value of the parameters of the first request of a step.
    QVariantMap parametersOf(const QString &step) const
    {
        QVariantMap values;
        for (const TdsRequest &request : server->requests()) {
            if (stepOf(request) != step)
                continue;
            for (const TdsParameter &parameter : request.parameters) {
                // Names and text are Unicode: a name outside the code page keeps its letters.
                if (!parameter.declaredType.startsWith(u"nvarchar"_s, Qt::CaseInsensitive))
                    values.insert(u"type"_s, parameter.declaredType);
                values.insert(parameter.name, parameter.value);
            }
            return values;
        }
        return values;
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"master"_s, u"A"_s, u"B"_s});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->setDatabases({u"master"_s, u"A"_s, u"B"_s}, 1);
        window->SearchSource = u"MSSQL"_s;
        shownTexts.clear();
        shownCaptions.clear();
    }

    void cleanup()
    {
        rows.reset();
        closeWindow();
        app::translationDictionary().clear();
    }

    void tableDescription_data()
    {
        QTest::addColumn<bool>("tableExists");
        QTest::addColumn<QVariant>("confirm");      // answer to the creation prompt
        QTest::addColumn<int>("createError");       // 0: created
        QTest::addColumn<QVariant>("stored");       // invalid: no row yet
        QTest::addColumn<QList<int>>("saveErrors"); // one per save, 0 = succeeds
        QTest::addColumn<QList<DialogTurn>>("turns");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::addColumn<QStringList>("expectedShown");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QVariant>("written"); // :descr of the last save

        const QString typed = u"  Заказы клиентов, O'Brien  "_s;
        const QList<DialogTurn> save = {{typed, true}};
        QTest::newRow("missing, yes: create, read, insert trimmed")
            << false << QVariant(true) << 0 << QVariant() << QList<int>{0} << save
            << QStringList{u"USE [A]"_s, u"check"_s, u"create"_s, u"read"_s, u"insert"_s}
            << QStringList{QString()} << 0 << QVariant(typed.trimmed());
        QTest::newRow("missing, no: nothing after the check")
            << false << QVariant(false) << 0 << QVariant() << QList<int>{} << QList<DialogTurn>{}
            << QStringList{u"USE [A]"_s, u"check"_s} << QStringList{} << 0 << QVariant();
        QTest::newRow("create refused: message, nothing more")
            << false << QVariant(true) << 262 << QVariant() << QList<int>{} << QList<DialogTurn>{}
            << QStringList{u"USE [A]"_s, u"check"_s, u"create"_s} << QStringList{} << 1 << QVariant();
        QTest::newRow("existing row: update as typed")
            << true << QVariant() << 0 << QVariant(u"старое описание"_s) << QList<int>{0} << save
            << QStringList{u"USE [A]"_s, u"check"_s, u"read"_s, u"update"_s}
            << QStringList{u"старое описание"_s} << 0 << QVariant(typed);
        QTest::newRow("cancel writes nothing")
            << true << QVariant() << 0 << QVariant(u"старое"_s) << QList<int>{}
            << QList<DialogTurn>{{u"другое"_s, false}} << QStringList{u"USE [A]"_s, u"check"_s, u"read"_s}
            << QStringList{u"старое"_s} << 0 << QVariant();
        // The refused text comes back in the dialog, so the user can shorten it or copy it away.
        QTest::newRow("too long for the column: dialog back with the text, then cancel")
            << true << QVariant() << 0 << QVariant(u"старое"_s) << QList<int>{8152}
            << QList<DialogTurn>{{typed, true}, {QString(), false}}
            << QStringList{u"USE [A]"_s, u"check"_s, u"read"_s, u"update"_s}
            << QStringList{u"старое"_s, typed} << 1 << QVariant(typed);
        QTest::newRow("insert refused, then saved")
            << true << QVariant() << 0 << QVariant() << QList<int>{229, 0}
            << QList<DialogTurn>{{u"a"_s, true}, {u"b "_s, true}}
            << QStringList{u"USE [A]"_s, u"check"_s, u"read"_s, u"insert"_s, u"insert"_s}
            << QStringList{QString(), u"a"_s} << 1 << QVariant(u"b"_s);
    }

    void tableDescription()
    {
        QFETCH(bool, tableExists);
        QFETCH(QVariant, confirm);
        QFETCH(int, createError);
        QFETCH(QVariant, stored);
        QFETCH(QList<int>, saveErrors);
        QFETCH(QList<DialogTurn>, turns);
        QFETCH(QStringList, expectedSteps);
        QFETCH(QStringList, expectedShown);
        QFETCH(int, messages);
        QFETCH(QVariant, written);

        server->answer(kCheck,
                       TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}},
                                            tableExists ? QList<QVariantList>{{u"FieldDescriptions"_s}}
                                                        : QList<QVariantList>{}));
        server->answer(u"create table FieldDescriptions"_s,
                       createError ? TdsReply().error(createError, u"CREATE TABLE permission denied"_s)
                                   : TdsReply().rowCount(0));
        // Blank-padded as char(255) returns it.
        server->answer(
            u"select Description from FieldDescriptions"_s,
            TdsReply().resultSet({{u"Description"_s, TdsType::Char, 255}},
                                 stored.isValid() ? QList<QVariantList>{{stored}} : QList<QVariantList>{}));
        int save = 0;
        server->answer(QRegularExpression(u"^(update|insert) FieldDescriptions"_s), [&save, saveErrors](
                                                                                        const TdsRequest &) {
            const int error = saveErrors.value(save++);
            return error ? TdsReply().error(error, u"String or binary data would be truncated."_s)
                         : TdsReply().rowCount(1);
        });
        if (confirm.isValid())
            dialogs->queueAnswer(confirm);
        queueTurns(turns);
        attach({{u"A"_s, QVariant(), u"Таблица"_s, u"Orders"_s, QVariant(), 10, QVariant(), QVariant()}});

        trigger(u"N47"_s);

        QCOMPARE(steps(), expectedSteps);
        // A new table keeps Unicode notes: char(255) in a database of a Latin collation would
        // store Cyrillic text as "?".
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.startsWith(u"create table FieldDescriptions"_s))
                QCOMPARE(request.sql,
                         u"create table FieldDescriptions (TableName nchar(255) not null, FieldName "
                         u"nchar(255) null, Description nchar(255) null)"_s);
        }
        QCOMPARE(shownTexts, expectedShown);
        QCOMPARE(dialogs->messages().size(), messages);
        const QStringList prompts = dialogs->texts(app::DialogRequest::Confirmation);
        QCOMPARE(prompts.size(), tableExists ? 0 : 1);
        if (!tableExists) {
            QVERIFY(prompts.first().contains(u"'A'"_s));
            QCOMPARE(dialogs->requests().first().caption, u"Внимание"_s);
            QCOMPARE(dialogs->requests().first().icon, app::DialogRequest::InformationIcon);
        }
        if (!shownCaptions.isEmpty())
            QCOMPARE(shownCaptions.first(), u"Описание таблицы \"Orders\""_s);
        if (expectedSteps.contains(u"read"_s)) {
            const QVariantMap read = parametersOf(u"read"_s);
            QCOMPARE(read.value(u"type"_s), QVariant());
            QCOMPARE(read.values(), QVariantList{u"Orders"_s});
        }
        const QString saveStep = expectedSteps.contains(u"update"_s) ? u"update"_s : u"insert"_s;
        QList<TdsRequest> saves;
        for (const TdsRequest &request : server->requests())
            if (stepOf(request) == saveStep)
                saves << request;
        if (written.isValid()) {
            QVERIFY(!saves.isEmpty());
            QVariantList values;
            for (const TdsParameter &p : saves.last().parameters) {
                QVERIFY2(p.declaredType.startsWith(u"nvarchar"_s, Qt::CaseInsensitive),
                         qPrintable(p.declaredType));
                values << p.value;
            }
            // The table's own row: no field name is bound, the statement says null.
            QCOMPARE(values.size(), 2);
            QVERIFY(values.contains(written));
            QVERIFY(values.contains(u"Orders"_s));
        }
    }

    // The column command keys by (parent_table, xn); N52 picks the command by the row's type;
    // a name with quotes and brackets travels as a parameter, unchanged.
    void commandKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("xt");
        QTest::addColumn<QVariantList>("readParameters");
        QTest::addColumn<QString>("caption");
        QTest::newRow("N48 column") << u"N48"_s << u"Поле таблицы"_s
                                    << QVariantList{u"O'Brien]x"_s, u"Заказы"_s}
                                    << u"Описание поля \"O'Brien]x.Заказы\""_s;
        QTest::newRow("N52 column row")
            << u"N52"_s << u"Поле таблицы"_s << QVariantList{u"O'Brien]x"_s, u"Заказы"_s}
            << u"Описание поля \"O'Brien]x.Заказы\""_s;
        QTest::newRow("N52 table row") << u"N52"_s << u"Таблица"_s << QVariantList{u"O'Brien]x"_s}
                                       << u"Описание таблицы \"O'Brien]x\""_s;
        QTest::newRow("tbNote table row") << u"tbNote"_s << u"Таблица"_s << QVariantList{u"O'Brien]x"_s}
                                          << u"Описание таблицы \"O'Brien]x\""_s;
    }

    void commandKeys()
    {
        QFETCH(QString, action);
        QFETCH(QString, xt);
        QFETCH(QVariantList, readParameters);
        QFETCH(QString, caption);
        server->answer(
            kCheck, TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}}, {{u"FieldDescriptions"_s}}));
        server->answer(u"select Description from FieldDescriptions"_s,
                       TdsReply().resultSet({{u"Description"_s, TdsType::Char, 255}}, {}));
        queueTurns({{QString(), false}});
        // A table row names itself in xn; a column row names the column, its table in parent_table.
        const bool column = xt == u"Поле таблицы"_s;
        attach({{u"A"_s, QVariant(), xt, column ? u"Заказы"_s : u"O'Brien]x"_s,
                 column ? QVariant(u"O'Brien]x"_s) : QVariant(), QVariant(), QVariant(), QVariant()}});

        trigger(action);

        QList<TdsRequest> reads;
        for (const TdsRequest &request : server->requests())
            if (stepOf(request) == u"read"_s)
                reads << request;
        QCOMPARE(reads.size(), 1);
        QVariantList values;
        for (const TdsParameter &p : reads.first().parameters)
            values << p.value;
        QCOMPARE(values, readParameters);
        QCOMPARE(reads.first().sql.contains(u"FieldName is null"_s), !column);
        QCOMPARE(shownCaptions, QStringList{caption});
    }

    void dialogIsTranslatedWhenCreated()
    {
        app::translationDictionary().insert(u"Сохранить"_s, u"Save"_s);
        app::translationDictionary().insert(u"Отмена"_s, u"Cancel"_s);
        app::translationDictionary().insert(u"Введите описание таблицы или поля"_s,
                                            u"Enter the description"_s);
        notes::TForm5 dialog(window.get());
        QCOMPARE(dialog.Button1->text(), u"Save"_s);
        QCOMPARE(dialog.Button2->text(), u"Cancel"_s);
        QCOMPARE(dialog.windowTitle(), u"Enter the description"_s);
    }

    // A table's field list shows its columns' descriptions; the one just saved shows at once, on
    // the same row, in the grid and in the pane, without the list being opened again.
    void savedDescriptionShowsInTheFieldList()
    {
        server->answer(
            kCheck, TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}}, {{u"FieldDescriptions"_s}}));
        server->answer(u"select Description from FieldDescriptions"_s,
                       TdsReply().resultSet({{u"Description"_s, TdsType::Char, 255}}, {{u"старое"_s}}));
        // What the table holds, as the server would read it back; the requests come one at a time.
        auto stored = std::make_shared<QString>(u"старое"_s);
        server->answer(QRegularExpression(u"^update FieldDescriptions"_s),
                       [stored](const TdsRequest &request) {
                           if (!request.parameters.isEmpty()) // :descr comes first
                               *stored = request.parameters.first().value.toString();
                           return TdsReply().rowCount(1);
                       });
        server->answer(QRegularExpression(u"^declare @fldname"_s), [stored](const TdsRequest &) {
            const auto column = [&](const QString &name, const QString &type, const QString &description) {
                return QVariantList{u"A"_s,
                                    QVariant(),
                                    u"Поле таблицы"_s,
                                    name,
                                    u"Orders"_s,
                                    QVariant(),
                                    u"Тип данных: "_s + type + u"\rОписание поля: "_s + description,
                                    type + u": "_s + description};
            };
            return TdsReply().resultSet(
                resultTableColumns(),
                {column(u"id"_s, u"int"_s, u"ключ"_s), column(u"name"_s, u"nvarchar(50)"_s, *stored)});
        });
        attach({{u"A"_s, QVariant(), u"Таблица"_s, u"Orders"_s, QVariant(), 10, u"id int"_s, QVariant()}});
        auto *details =
            window->findChild<view::ObjectDetailsCommands *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(details);
        details->DBGrid1DblClick(false);
        view::ResultGrid &grid = view::ResultGrid::of(*window);
        QCOMPARE(grid.rowCount(), 2);
        const QModelIndex nameRow = grid.view()->model()->index(1, 3);
        grid.view()->setCurrentIndex(nameRow);
        grid.DBGrid1CellClick(nameRow);
        QCOMPARE(grid.currentValue(u"Description"_s).toString(), u"nvarchar(50): старое"_s);
        // sorted by name, descending: the edited column comes first
        grid.DBGrid1TitleClick(3);
        grid.DBGrid1TitleClick(3);
        QCOMPARE(grid.view()->currentIndex().row(), 0);

        queueTurns({{u"новое"_s, true}});
        trigger(u"N48"_s);

        QCOMPARE(shownTexts, QStringList{u"старое"_s});
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        QCOMPARE(grid.currentValue(u"xn"_s).toString(), u"name"_s);
        QCOMPARE(grid.currentValue(u"Description"_s).toString(), u"nvarchar(50): новое"_s);
        QAbstractItemModel *shown = grid.view()->model();
        QCOMPARE(shown->data(shown->index(0, 6)).toString(), u"nvarchar(50): новое"_s);
        QCOMPARE(shown->data(shown->index(1, 6)).toString(), u"int: ключ"_s);
        QCOMPARE(window->widget<QTextEdit>(u"Memo1"_s)->toPlainText(),
                 u"Тип данных: nvarchar(50)\nОписание поля: новое"_s);
    }

    // After a search elsewhere the connection is in another database than the row's: the row's
    // database is made current first and named in the prompt.
    void actsInTheRowsDatabase()
    {
        server->answer(kCheck, TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}}, {}));
        dialogs->queueAnswer(false);
        attach({{u"B"_s, QVariant(), u"Таблица"_s, u"Orders"_s, QVariant(), QVariant(), QVariant(),
                 QVariant()}});
        window->connection().setCurrentDatabase(u"A"_s);
        server->clearRequests();

        trigger(u"N47"_s);

        QCOMPARE(steps(), (QStringList{u"USE [B]"_s, u"check"_s}));
        QCOMPARE(server->requests().last().database, u"B"_s);
        const QStringList prompts = dialogs->texts(app::DialogRequest::Confirmation);
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts.first().contains(u"'B'"_s), qPrintable(prompts.first()));
    }
};

QTEST_MAIN(TestDescriptionCommands)
#include "tst_DescriptionCommands.moc"
