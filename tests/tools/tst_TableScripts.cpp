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
    // lines). A quote or "]" in the name, and a long Cyrillic name, reach the SQL only as a literal.
    // MORVEX_UPDATE_REFERENCES=1 rewrites the files after a deliberate change.
    void batches_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << u"T"_s << u"TableScripts-T.sql"_s;
        QTest::newRow("quote and bracket") << u"O'Brien]x"_s << u"TableScripts-OBrien.sql"_s;
        QTest::newRow("60 Cyrillic characters")
            << u"ОстаткиТоваровНаСкладахПоПодразделениямИФилиаламКомпанииЗаГо"_s
            << u"TableScripts-Cyrillic.sql"_s;
    }
    void batches()
    {
        QFETCH(QString, table);
        QFETCH(QString, file);
        const QString text = (tools::CreateTableScriptLines(table) + QStringList{u"GO"_s} +
                              tools::InsertTableScriptLines(table) + QStringList{u"GO"_s} +
                              tools::SelectTableScriptLines(table))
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
