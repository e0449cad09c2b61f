#include "toolbars/UserToolSql.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using toolbars::UserToolSql;

namespace {

QByteArray encoded(QStringConverter::Encoding encoding, const QString &text)
{
    return QStringEncoder(encoding)(text);
}

} // namespace

// The SQL file of a user tool: decoded by its byte-order mark or as strict UTF-8, never guessed.
class TestUserToolSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        const QString text = u"select N'Привет' -- €"_s;
        QTest::newRow("UTF-8") << encoded(QStringConverter::Utf8, text) << true;
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + encoded(QStringConverter::Utf8, text)
                                   << true;
        QTest::newRow("UTF-16LE BOM")
            << QByteArray("\xFF\xFE") + encoded(QStringConverter::Utf16LE, text) << true;
        QTest::newRow("UTF-16BE BOM")
            << QByteArray("\xFE\xFF") + encoded(QStringConverter::Utf16BE, text) << true;
        QTest::newRow("UTF-32LE BOM")
            << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(QStringConverter::Utf32LE, text) << true;
        QTest::newRow("UTF-32BE BOM")
            << QByteArray("\x00\x00\xFE\xFF", 4) + encoded(QStringConverter::Utf32BE, text) << true;
        QTest::newRow("UTF-8 BOM, then code page 1251")
            << QByteArray("\xEF\xBB\xBFselect '\xCF\xF0'") << false;
        QTest::newRow("code page 1251") << QByteArray("select '\xCF\xF0\xE8\xE2\xE5\xF2'") << false;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        const std::optional<QString> text = toolbars::DecodeSqlFileText(bytes);
        QCOMPARE(text.has_value(), decoded);
        if (decoded)
            QCOMPARE(*text, u"select N'Привет' -- €"_s);
    }

    void readFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.sql"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\r\n  select 1\r\ngo\r\n \t\r\n");
        file.close();
        const UserToolSql sql = toolbars::ReadUserToolSql(path);
        QCOMPARE(sql.status, UserToolSql::Read);
        QCOMPARE(sql.text, u"select 1\r\ngo"_s);

        QCOMPARE(toolbars::ReadUserToolSql(dir.filePath(u"none.sql"_s)).status, UserToolSql::Missing);
        QCOMPARE(toolbars::ReadUserToolSql(dir.path()).status, UserToolSql::Unreadable);
    }
};

QTEST_APPLESS_MAIN(TestUserToolSql)
#include "tst_UserToolSql.moc"
