#include "app/Translation.h"
#include "connection/ConnectionString.h"
#include "db/OledbConnectionString.h"

#include <QRegularExpression>
#include <QTest>

using connection::LoginFields;

namespace {

const QString kTail = QStringLiteral("Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                                     "Use Encryption for Data=True;Tag with column collation when possible=False");

} // namespace

class tst_ConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void init() { app::translationDictionary().clear(); }

    void buildsTheDesignedForms_data()
    {
        QTest::addColumn<LoginFields>("fields");
        QTest::addColumn<QString>("expected");

        QTest::newRow("sql authentication, fields trimmed")
            << LoginFields{QStringLiteral(" srv,1433 "), QStringLiteral(" Sales "), QStringLiteral(" sa "),
                           QStringLiteral("secret"), false}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=secret;Persist Security Info=True;User ID=sa;"
                              "Initial Catalog=Sales;Data Source=srv,1433;") + kTail;
        QTest::newRow("windows authentication ignores user and password")
            << LoginFields{QStringLiteral("srv\\inst"), QStringLiteral("Sales"), QString(), QStringLiteral("x"), true}
            << QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                              "Initial Catalog=Sales;Data Source=srv\\inst;") + kTail;
        QTest::newRow("password with semicolon and quote is quoted")
            << LoginFields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"),
                           QStringLiteral("a;b\"c"), false}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=\"a;b\"\"c\";Persist Security Info=True;User ID=u;"
                              "Initial Catalog=db;Data Source=srv;") + kTail;
        QTest::newRow("password with surrounding blanks is kept and quoted")
            << LoginFields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"), QStringLiteral(" p "), false}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=\" p \";Persist Security Info=True;User ID=u;"
                              "Initial Catalog=db;Data Source=srv;") + kTail;
        QTest::newRow("empty password")
            << LoginFields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"), QString(), false}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=u;"
                              "Initial Catalog=db;Data Source=srv;") + kTail;
        // The saved settings may turn encryption off for a server, or keep it without a check.
        QTest::newRow("no encryption for data")
            << LoginFields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"), QString(), false, false}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=u;"
                              "Initial Catalog=db;Data Source=srv;Use Procedure for Prepare=1;Auto Translate=True;"
                              "Packet Size=4096;Use Encryption for Data=False;"
                              "Tag with column collation when possible=False");
        QTest::newRow("server certificate trusted unchecked")
            << LoginFields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"), QString(), false, true, true}
            << QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=u;"
                              "Initial Catalog=db;Data Source=srv;Use Procedure for Prepare=1;Auto Translate=True;"
                              "Packet Size=4096;Use Encryption for Data=True;Trust Server Certificate=True;"
                              "Tag with column collation when possible=False");
    }

    void buildsTheDesignedForms()
    {
        QFETCH(LoginFields, fields);
        QFETCH(QString, expected);
        QCOMPARE(connection::BuildConnectionString(fields), expected);
    }

    // Whatever a user types into a field comes back from the connection string unchanged (server,
    // database and user trimmed, as they are built).
    void hostileValuesRoundTripInEveryField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("leading equals sign") << QStringLiteral("=abc");
        QTest::newRow("two equals signs") << QStringLiteral("==");
        QTest::newRow("equals signs inside") << QStringLiteral("a==b=");
        QTest::newRow("semicolon") << QStringLiteral(";");
        QTest::newRow("double quote") << QStringLiteral("\"");
        QTest::newRow("single quote") << QStringLiteral("'");
        QTest::newRow("closing brace") << QStringLiteral("}");
        QTest::newRow("blanks around") << QStringLiteral("  a b  ");
        QTest::newRow("cyrillic with signs") << QString::fromUtf8("=Пароль;\"'}");
    }

    void hostileValuesRoundTripInEveryField()
    {
        QFETCH(QString, value);
        for (int field = 0; field < 4; ++field) {
            LoginFields fields{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"),
                               QStringLiteral("p"), false};
            QString *target[] = {&fields.server, &fields.database, &fields.user, &fields.password};
            *target[field] = value;
            const db::OledbConnectionString parsed(connection::BuildConnectionString(fields));
            const QString got[] = {parsed.value(QStringLiteral("Data Source")), parsed.database(),
                                   parsed.userId(), parsed.password()};
            const QString expected[] = {fields.server.trimmed(), fields.database.trimmed(),
                                        fields.user.trimmed(), fields.password};
            for (int i = 0; i < 4; ++i)
                QVERIFY2(got[i] == expected[i],
                         qPrintable(QStringLiteral("value in field %1, field %2 read back as [%3]")
                                        .arg(field)
                                        .arg(i)
                                        .arg(got[i])));
        }
    }

    void emptyRequiredFieldsAreRejectedInOrder_data()
    {
        QTest::addColumn<LoginFields>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("server") << LoginFields{QStringLiteral("  "), QString(), QString(), QString(), false}
                                << QStringLiteral("No server");
        QTest::newRow("database") << LoginFields{QStringLiteral("s"), QStringLiteral(" "), QString(), QString(), true}
                                  << QStringLiteral("No database");
        QTest::newRow("user") << LoginFields{QStringLiteral("s"), QStringLiteral("d"), QStringLiteral(" "),
                                             QStringLiteral("p"), false}
                              << QStringLiteral("No user");
    }

    void emptyRequiredFieldsAreRejectedInOrder()
    {
        QFETCH(LoginFields, fields);
        QFETCH(QString, message);
        app::translationDictionary().insert(QString::fromUtf8("Не указан сервер"), QStringLiteral("No server"));
        app::translationDictionary().insert(QString::fromUtf8("Не указана база данных"), QStringLiteral("No database"));
        app::translationDictionary().insert(QString::fromUtf8("Не указан пользователь SQL Server"),
                                            QStringLiteral("No user"));
        try {
            connection::BuildConnectionString(fields);
            QFAIL("no error");
        } catch (const connection::ValidationError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void serverNameIsCutFromTheString()
    {
        const QString text = connection::BuildConnectionString(
            {QStringLiteral("host,1500"), QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("p"), false});
        QCOMPARE(connection::ServerNameFromConnectionString(text), QStringLiteral("host,1500"));
        // The last "Data Source=" counts, so a password that contains it does not confuse the cut.
        const QString tricky = connection::BuildConnectionString(
            {QStringLiteral("real"), QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("Data Source=x;"), false});
        QCOMPARE(connection::ServerNameFromConnectionString(tricky), QStringLiteral("real"));
        QCOMPARE(connection::ServerNameFromConnectionString(QStringLiteral("nothing")), QString());
    }

    void versionSuffix_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("multi-line") << QStringLiteral("SRV Microsoft SQL Server 2019\n\tCopyright")
                                    << QStringLiteral(" (SRV Microsoft SQL Server 2019)");
        QTest::newRow("no line feed") << QStringLiteral("") << QStringLiteral(" ()");
        QTest::newRow("single line") << QStringLiteral("abc") << QStringLiteral(" (abc)");
    }

    void versionSuffix()
    {
        QFETCH(QString, version);
        QFETCH(QString, suffix);
        QCOMPARE(connection::VersionSuffix(version), suffix);
    }

    void linkedServerQueryExcludesTheSettingAsALiteral()
    {
        const QStringList plain = connection::LinkedMySqlServersQuery(QString());
        QCOMPARE(plain.size(), 9);
        QCOMPARE(plain.at(7), QStringLiteral("where SRV_PRODUCT = 'MySQL'"));
        QCOMPARE(plain.last(), QStringLiteral("drop table #ls"));
        const QStringList excluded = connection::LinkedMySqlServersQuery(QStringLiteral("O'Brien"));
        QCOMPARE(excluded.size(), 10);
        QCOMPARE(excluded.at(8), QStringLiteral("and SRV_NAME<>'O''Brien'"));
    }

    // The table takes whatever sp_linkedservers returns (its own column types): a data source
    // of thousands of characters, Unicode names, NULL catalogs. A narrower column would fail the
    // insert ("String or binary data would be truncated") and with it the start-up. A table
    // left by a cancelled batch is dropped first.
    void linkedServerTableTakesTheProcedureTypes()
    {
        const QStringList lines = connection::LinkedServerTableLines();
        QCOMPARE(lines.first(), QStringLiteral("if object_id('tempdb..#ls') is not null drop table #ls"));
        const QString create = lines.at(1);
        for (const char *column :
             {"SRV_NAME nvarchar(128)", "SRV_PROVIDERNAME nvarchar(128)", "SRV_PRODUCT nvarchar(128)",
              "SRV_DATASOURCE nvarchar(4000)", "SRV_PROVIDERSTRING nvarchar(4000)", "SRV_LOCATION nvarchar(4000)",
              "SRV_CAT nvarchar(128)"})
            QVERIFY2(create.contains(QLatin1String(column)), column);
        QVERIFY(!create.contains(QStringLiteral(" varchar")));
        QCOMPARE(connection::LinkedMySqlServersQuery(QString()).mid(0, lines.size()), lines);
    }

    // #ls lives in tempdb, under the server's collation: on a case-sensitive server every column
    // of it must be read in the spelling it was created with.
    void linkedServerColumnsReadAsCreated()
    {
        const QStringList lines = connection::LinkedMySqlServersQuery(QStringLiteral("x"));
        const QRegularExpression definition(QStringLiteral(R"([(,]\s*(\w+) nvarchar)"));
        QStringList created;
        for (auto it = definition.globalMatch(lines.at(1)); it.hasNext();)
            created << it.next().captured(1);
        QCOMPARE(created.size(), 7);
        const QRegularExpression column(QStringLiteral(R"(\bsrv_\w+)"),
                                        QRegularExpression::CaseInsensitiveOption);
        int read = 0;
        for (const QString &line : lines.mid(2)) {
            for (auto it = column.globalMatch(line); it.hasNext(); ++read) {
                const QString name = it.next().captured();
                QVERIFY2(created.contains(name), qPrintable(name));
            }
        }
        QCOMPARE(read, 3); // the name selected, the product compared, the name excluded
    }
};

QTEST_GUILESS_MAIN(tst_ConnectionString)
#include "tst_ConnectionString.moc"
