#include "db/SqlText.h"
#include "support/LinkedServerScript.h"
#include "view/FieldListSql.h"
#include "view/IndexListSql.h"
#include "view/TableSampleSql.h"

#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// The SQL with every bracketed name and every string literal replaced by a placeholder: two texts
// with the same skeleton differ only inside names and literals.
QString skeleton(const QString &sql)
{
    QString out;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'[') {
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql[j] == u']' && (j + 1 >= sql.size() || sql[j + 1] != u']')))
                j += (sql[j] == u']') ? 2 : 1;
            out += u"[?]"_s;
            i = j + 1;
        } else if (c == u'\'' || (c == u'N' && i + 1 < sql.size() && sql[i + 1] == u'\'')) {
            const DecodedLiteral literal = decodeTsqlLiteral(sql, i);
            if (!literal.ok)
                return u"unterminated literal at "_s + QString::number(i);
            out += u"'?'"_s;
            i = literal.end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The remote text of the only OPENQUERY of the SQL, with the server it goes to.
SentOpenQuery onlyCall(const QStringList &lines)
{
    const QList<SentOpenQuery> calls = openQueryCalls(lines.join(u'\n'));
    return calls.size() == 1 ? calls.first() : SentOpenQuery{};
}

// A remote literal or name that follows `marker` in the remote text.
template <class Decode> QString after(const QString &remote, const QString &marker, Decode decode)
{
    const qsizetype at = remote.indexOf(marker);
    if (at < 0)
        return u"<no "_s + marker + u">"_s;
    const DecodedLiteral d = decode(remote, at + marker.size());
    return d.ok ? d.value : u"<undecodable>"_s;
}

DecodedLiteral mySql(const QString &s, qsizetype at)
{
    return decodeMySqlLiteral(s, at);
}
DecodedLiteral mySqlNoEscapes(const QString &s, qsizetype at)
{
    return decodeMySqlLiteral(s, at, true);
}

} // namespace

// Names that would end a literal or an identifier, or add a statement, stay what they are in
// every text that the object-detail commands send: a SQL Server name or literal, and through each level of
// an OPENQUERY the name the remote server gets.
class TestObjectDetailsSql : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name :
             {u"O'Brien"_s, u"a]b"_s, u"x\"y\\z"_s, u"t; drop table q--"_s, u"Заказы"_s, u"a`b"_s})
            QTest::newRow(qPrintable(name)) << name;
    }

    void sqlServerTextsKeepTheNameAName_data() { names_data(); }
    void sqlServerTextsKeepTheNameAName()
    {
        QFETCH(QString, name);
        QCOMPARE(skeleton(view::Top100ValuesSql(name, name, name).join(u'\n')),
                 skeleton(view::Top100ValuesSql(u"c"_s, u"s"_s, u"t"_s).join(u'\n')));
        QCOMPARE(skeleton(view::FirstRowsSql(name, name).join(u'\n')),
                 skeleton(view::FirstRowsSql(u"s"_s, u"t"_s).join(u'\n')));
        // The table in the row's schema, not the login's default one.
        QVERIFY(view::FirstRowsSql(name, u"t"_s).join(u'\n').endsWith(u"from "_s + db::sqlIdentifier(name) + u".[t]"_s));
        QVERIFY(view::Top100ValuesSql(u"c"_s, name, u"t"_s).join(u'\n').contains(u"from "_s + db::sqlIdentifier(name) + u".[t] "_s));
        // A row without a schema (a linked or older result) leaves the choice to the server.
        QVERIFY(view::FirstRowsSql(QString(), name).join(u'\n').endsWith(u"from "_s + db::sqlIdentifier(name)));
    }

    void linkedMySqlTextsGiveTheNameBack_data() { names_data(); }
    void linkedMySqlTextsGiveTheNameBack()
    {
        QFETCH(QString, name);
        const QString server = u"MY]SQL"_s;
        const QString schemaTable = u"shop."_s + name;
        for (const QStringList &sql : {view::LinkedMySqlFieldsSql(server, schemaTable),
                                       view::LinkedMySqlIndexesSql(server, schemaTable)}) {
            const SentOpenQuery call = onlyCall(sql);
            QCOMPARE(call.server, server);
            QCOMPARE(after(call.remoteText, u"`TABLE_NAME`) = "_s, mySql), schemaTable);
            // With NO_BACKSLASH_ESCAPES a doubled backslash stays doubled, but the literal still ends
            // where it should: nothing of the name reaches the query as text.
            QVERIFY(after(call.remoteText, u"`TABLE_NAME`) = "_s, mySqlNoEscapes) != u"<undecodable>"_s);
            // The outer select is plain T-SQL around the call.
            QCOMPARE(skeleton(sql.join(u'\n')).count(u"'?'"_s), 4);
        }

        const SentOpenQuery top = onlyCall(view::LinkedMySqlTop100ValuesSql(server, name, schemaTable));
        QCOMPARE(top.server, server);
        QCOMPARE(after(top.remoteText, u"SELECT "_s, decodeMySqlName), name);
        QCOMPARE(after(top.remoteText, u" from "_s, decodeMySqlName), u"shop"_s);
        QCOMPARE(after(top.remoteText, u" from `shop`."_s, decodeMySqlName), name);
        QCOMPARE(after(top.remoteText, u" group by "_s, decodeMySqlName), name);

        const SentOpenQuery rows = onlyCall(view::LinkedMySqlFirstRowsSql(server, schemaTable));
        QCOMPARE(after(rows.remoteText, u"SELECT * FROM `shop`."_s, decodeMySqlName), name);
        QVERIFY(rows.remoteText.endsWith(u" LIMIT 100;"_s));
    }

    void linkedPostgresTextsGiveTheNameBack_data() { names_data(); }
    void linkedPostgresTextsGiveTheNameBack()
    {
        QFETCH(QString, name);
        const QString server = u"PG'1"_s;
        for (const QStringList &sql : {view::LinkedPostgresFieldsSql(server, name),
                                       view::LinkedPostgresIndexesSql(server, u"shop"_s, name)}) {
            const SentOpenQuery call = onlyCall(sql);
            QCOMPARE(call.server, server);
            QCOMPARE(after(call.remoteText, u"name = "_s, decodePostgresLiteral), name);
        }
    }

    // Without a point the whole text is the table's name.
    void mySqlTableNameSplitsAtTheFirstPoint()
    {
        QCOMPARE(view::MySqlTableName(u"shop.a.b"_s), u"`shop`.`a.b`"_s);
        QCOMPARE(view::MySqlTableName(u"t`x"_s), u"`t``x`"_s);
    }
};

QTEST_GUILESS_MAIN(TestObjectDetailsSql)
#include "tst_ObjectDetailsSql.moc"
