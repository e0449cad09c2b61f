#include "tools/TableScripts.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString dataFile(const QString &name)
{
    return qEnvironmentVariable("MORVEX_SOURCE_DIR") + u"/tests/tools/data/"_s + name;
}

} // namespace

class tst_TableScripts : public QObject
{
    Q_OBJECT

private slots:
    // The three batches of a table name, against the reference file (the batches separated by GO
    // lines). A quote or "]" in the names, and long Cyrillic names, reach the SQL only as literals.
    // MORVEX_UPDATE_REFERENCES=1 rewrites the files after a deliberate change.
    void batches_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain, schema not known") << QString() << u"T"_s << u"TableScripts-T.sql"_s;
        QTest::newRow("quote and bracket") << u"Sa'les]"_s << u"O'Brien]x"_s << u"TableScripts-OBrien.sql"_s;
        QTest::newRow("60 Cyrillic characters")
            << u"Склад"_s << u"ОстаткиТоваровНаСкладахПоПодразделениямИФилиаламКомпанииЗаГо"_s
            << u"TableScripts-Cyrillic.sql"_s;
    }
    void batches()
    {
        QFETCH(QString, schema);
        QFETCH(QString, table);
        QFETCH(QString, file);
        const QString text = (tools::CreateTableScriptLines(schema, table) + QStringList{u"GO"_s} +
                              tools::InsertTableScriptLines(schema, table) + QStringList{u"GO"_s} +
                              tools::SelectTableScriptLines(schema, table))
                                 .join(u'\n') +
                             u'\n';
        QFile reference(dataFile(file));
        if (qEnvironmentVariableIsSet("MORVEX_UPDATE_REFERENCES")) {
            QVERIFY(reference.open(QIODevice::WriteOnly));
            reference.write(text.toUtf8());
            reference.close();
        }
        QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(reference.fileName()));
        QCOMPARE(text, QString::fromUtf8(reference.readAll()));
    }

    // Sales.Orders beside dbo.Orders: each script takes the columns of the row's schema and names
    // it; a bare name would resolve to dbo (or to nothing) and mix or miss the columns.
    void scriptsNameTheRowsSchema()
    {
        const QStringList head{
            u"declare @table_name sysname = N'Orders'"_s,
            u"declare @schema_name sysname = N'Sales'"_s,
            u"declare @fld nvarchar(max) = (select QUOTENAME(COLUMN_NAME)+','  as 'data()' from "
            u"INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=@table_name and TABLE_SCHEMA=@schema_name "
            u"ORDER BY ORDINAL_POSITION for xml path(''))"_s,
        };
        QCOMPARE(tools::InsertTableScriptLines(u"Sales"_s, u"Orders"_s),
                 head +
                     QStringList{u"select 'insert '+QUOTENAME(@schema_name)+'.'+QUOTENAME(@table_name)+'('+ "
                                 u"left(@fld,len(@fld)-1)+')' qry"_s});
        QCOMPARE(
            tools::SelectTableScriptLines(u"Sales"_s, u"Orders"_s),
            head + QStringList{u"select 'select '+left(@fld,len(@fld)-1)+' from '+QUOTENAME(@schema_name)+'.'"
                               u"+QUOTENAME(@table_name) qry"_s});

        const QStringList create = tools::CreateTableScriptLines(u"Sales"_s, u"Orders"_s);
        QVERIFY(create.first().startsWith(
            u"SELECT 'create table ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name) + ' ('"_s));
        QVERIFY(create[1].contains(
            u"'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name)"_s));
        QCOMPARE(create.mid(create.size() - 3),
                 (QStringList{u"AND so.name = "_s, u"N'Orders'"_s, u"AND SCHEMA_NAME(so.uid) = N'Sales'"_s}));
        // Without a known schema the bare name's resolution decides, as the server would.
        QCOMPARE(tools::CreateTableScriptLines(QString(), u"Orders"_s).last(),
                 u"AND SCHEMA_NAME(so.uid) = OBJECT_SCHEMA_NAME(OBJECT_ID(QUOTENAME(N'Orders')))"_s);
    }

    void decode_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("carriage returns, any case")
            << u"  [id] int , &#x0D;  [name] varchar(50)  NULL , &#X0d;x"_s
            << u"  [id] int , \r\n  [name] varchar(50)  NULL , \r\nx"_s;
        QTest::newRow("markup characters")
            << u"DEFAULT ('a&amp;b') [x&lt;y&gt;] &quot;&apos;"_s << u"DEFAULT ('a&b') [x<y>] \"'"_s;
        // one pass: an escaped escape comes back as written
        QTest::newRow("escaped escape") << u"'&amp;lt;' &amp;#x0D;"_s << u"'&lt;' &#x0D;"_s;
        QTest::newRow("character references") << u"&#x44F;&#1103;&#x9;"_s << u"яя\t"_s;
        QTest::newRow("no escape") << u"a & b &x; &#; &#x110000;"_s << u"a & b &x; &#; &#x110000;"_s;
    }
    void decode()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(tools::DecodeScriptText(encoded), decoded);
    }
};

QTEST_MAIN(tst_TableScripts)
#include "tst_TableScripts.moc"
