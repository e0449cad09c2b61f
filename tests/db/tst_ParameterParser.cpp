#include "db/ParameterParser.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using db::ParameterParser;

class tst_ParameterParser : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("plain") << "select * from t where a = :a and b=:b"
                               << "select * from t where a = ? and b=?" << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("no parameters") << "select 1"
                                       << "select 1" << QStringList{};
        QTest::newRow("repeated name") << ":x + :x"
                                       << "? + ?" << QStringList{u"x"_s, u"x"_s};
        QTest::newRow("prefix of another name")
            << "where d1 >= :date and d2 <= :date2"
            << "where d1 >= ? and d2 <= ?" << QStringList{u"date"_s, u"date2"_s};
        QTest::newRow("inside literal") << "select '12:30', :p"
                                        << "select '12:30', ?" << QStringList{u"p"_s};
        QTest::newRow("inside N literal with doubled quote")
            << "select N'it''s :no', :yes"
            << "select N'it''s :no', ?" << QStringList{u"yes"_s};
        QTest::newRow("inside brackets") << "select [a:b]]:c], :d"
                                         << "select [a:b]]:c], ?" << QStringList{u"d"_s};
        QTest::newRow("inside double quotes") << "select \"x:y\" from t"
                                              << "select \"x:y\" from t" << QStringList{};
        QTest::newRow("line comment") << "-- :no\nselect :yes"
                                      << "-- :no\nselect ?" << QStringList{u"yes"_s};
        QTest::newRow("block comment, nested") << "/* :a /* :b */ :c */ :d"
                                               << "/* :a /* :b */ :c */ ?" << QStringList{u"d"_s};
        QTest::newRow("double colon") << "grant select on schema::dbo to :u"
                                      << "grant select on schema::dbo to ?" << QStringList{u"u"_s};
        QTest::newRow("triple colon") << "select a:::b"
                                      << "select a:::b" << QStringList{};
        QTest::newRow("lone colon") << "select 1 :"
                                    << "select 1 :" << QStringList{};
        QTest::newRow("cyrillic name and underscore") << "select :имя_1, :_x"
                                                      << "select ?, ?" << QStringList{u"имя_1"_s, u"_x"_s};
        QTest::newRow("unterminated literal") << "select ':a"
                                              << "select ':a" << QStringList{};
        QTest::newRow("minus is not a comment") << "select 1-:a"
                                                << "select 1-?" << QStringList{u"a"_s};
        QTest::newRow("quote in comment does not open a literal")
            << "-- don't\nselect :a"
            << "-- don't\nselect ?" << QStringList{u"a"_s};
    }

    void parse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const db::ParsedStatement parsed = ParameterParser::parse(sql);
        QCOMPARE(parsed.text, text);
        QCOMPARE(parsed.names, names);
    }
};

QTEST_GUILESS_MAIN(tst_ParameterParser)
#include "tst_ParameterParser.moc"
