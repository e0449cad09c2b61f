#include "tools/ModuleDefinition.h"
#include "tools/SqlBatches.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Batches written as "lines joined by |, xN for a repeat", e.g. "select 1|select 2 x3".
QStringList described(const QList<tools::SqlBatch> &batches)
{
    QStringList out;
    for (const tools::SqlBatch &batch : batches) {
        QString text = batch.lines.join(u'|');
        if (batch.repeat != 1)
            text += u" x"_s + QString::number(batch.repeat);
        out << text;
    }
    return out;
}

} // namespace

class tst_SqlBatches : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("no separator: one batch, as written")
            << u"select 1\r\n\r\nselect 2 -- go"_s << QStringList{u"select 1||select 2 -- go"_s};
        QTest::newRow("blank text") << u""_s << QStringList{u""_s};
        QTest::newRow("any case, blanks, count, comment")
            << u"create table t(a int)\n  go  \ninsert t values(1)\nGo 3 -- thrice\nselect * from t\ngO"_s
            << QStringList{u"create table t(a int)"_s, u"insert t values(1) x3"_s, u"select * from t"_s};
        QTest::newRow("editor line separators") << u"select 1\u2029GO\u2029select 2\u2028select 3"_s
                                                << QStringList{u"select 1"_s, u"select 2|select 3"_s};
        QTest::newRow("blank batches dropped")
            << u"GO\n\nGO\nselect 1\nGO\n  \n"_s << QStringList{u"select 1"_s};
        QTest::newRow("GO inside a block comment")
            << u"/* first\nGO\n/* nested */\nGO\n*/ select 1\nGO\nselect 2"_s
            << QStringList{u"/* first|GO|/* nested */|GO|*/ select 1"_s, u"select 2"_s};
        QTest::newRow("GO inside a string and a bracketed name")
            << u"select 'it''s\nGO\n'\nselect [a]]\nGO\n]\nGO\nselect \"x\nGO\n\""_s
            << QStringList{u"select 'it''s|GO|'|select [a]]|GO|]"_s, u"select \"x|GO|\""_s};
        QTest::newRow("a line comment does not open a string")
            << u"select 1 -- don't\nGO\nselect 2"_s << QStringList{u"select 1 -- don't"_s, u"select 2"_s};
        QTest::newRow("not separators")
            << u"GOTO x\nGO x\nGO 0\nselect 1 GO"_s << QStringList{u"GOTO x|GO x|GO 0|select 1 GO"_s};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, batches);
        const QList<tools::SqlBatch> split = tools::SplitSqlBatches(text);
        QCOMPARE(described(split), batches);
        for (int i = 0; i < split.size(); ++i)
            QCOMPARE(split[i].number, i + 1);
    }

    void moduleDefinition_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<bool>("definition");
        QTest::newRow("procedure") << u"CREATE PROCEDURE p AS select 1"_s << true;
        QTest::newRow("after comments") << u"-- header\n/* a /* nested */ b */\n  alter proc p as"_s << true;
        QTest::newRow("create or alter trigger") << u"create  or\nalter TRIGGER t on x"_s << true;
        QTest::newRow("function") << u"create function f()"_s << true;
        QTest::newRow("view") << u"ALTER VIEW v as select 1"_s << true;
        QTest::newRow("default") << u"create default d as 0"_s << true;
        QTest::newRow("rule") << u"create rule r as @v > 0"_s << true;
        QTest::newRow("schema") << u"create schema s"_s << true;
        QTest::newRow("table") << u"create table procedure_log(a int)"_s << false;
        QTest::newRow("procedure after another statement")
            << u"set nocount on\ncreate procedure p as"_s << false;
        QTest::newRow("create or replace") << u"create or replace procedure p"_s << false;
        QTest::newRow("procedure name as a word") << u"create procedures"_s << false;
        QTest::newRow("update") << u"update t set a = 1"_s << false;
        QTest::newRow("blank") << u"  "_s << false;
    }
    void moduleDefinition()
    {
        QFETCH(QString, batch);
        QFETCH(bool, definition);
        QCOMPARE(tools::StartsWithModuleDefinition(batch), definition);
    }
};

QTEST_MAIN(tst_SqlBatches)
#include "tst_SqlBatches.moc"
