#include "app/Translation.h"
#include "app/gui/QueryErrorMessage.h"
#include "db/DatabaseError.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(app::ErrorStage)

namespace {

// The sentences as the design language has them; the language files translate them.
const QString unreachable =
    u"Не удалось подключиться к серверу. Проверьте имя сервера и порт, запущен ли на нём SQL Server и не закрывает ли подключение сетевой экран."_s;
const QString loginRefused =
    u"Сервер отклонил вход. Проверьте имя пользователя и пароль (в пароле различаются заглавные и строчные буквы); после нескольких неудачных попыток учётную запись могут заблокировать."_s;
const QString databaseRefused =
    u"Сервер не открыл базу данных, указанную для входа. Проверьте её имя и есть ли у пользователя доступ к ней."_s;
const QString loginTimedOut =
    u"Сервер не ответил за время, отведённое на вход. Проверьте имя сервера и сеть или повторите попытку позже."_s;
const QString commandTimedOut =
    u"Сервер не выполнил запрос за отведённое время. Соединение сохранено: повторите команду, когда сервер будет менее загружен, или сократите запрос."_s;
const QString brokenOff =
    u"Соединение прервалось во время входа. Проверьте имя сервера и порт (по этому адресу может отвечать не SQL Server) и повторите попытку."_s;
const QString linkLost =
    u"Соединение с сервером потеряно: сервер перезапущен или сеть прервалась. Следующая команда подключится заново; временные таблицы и открытая транзакция потеряны."_s;

} // namespace

// What the user reads of a failed login or a lost connection: the driver's common answers become a
// sentence that says what to do, the driver's own text stays below it, and no class name appears.
class TestQueryErrorMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { app::translationDictionary().clear(); }
    void cleanup() { app::translationDictionary().clear(); }

    void driverAnswersBecomeSentences_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<int>("native");
        QTest::addColumn<bool>("timeout"); // a TimeoutError, not a ConnectionError
        QTest::addColumn<app::ErrorStage>("stage");
        QTest::addColumn<QString>("sentence"); // empty: the driver's text is shown alone
        const auto login = app::ErrorStage::Login;
        const auto command = app::ErrorStage::Command;
        const QString dataSource = u"\nUnable to connect to data source"_s;

        QTest::newRow("refused port")
            << u"Unable to connect: Adaptive Server is unavailable or does not exist (server 127.0.0.1, port 1)"_s +
                   dataSource
            << u"08001"_s << 20009 << false << login << unreachable;
        QTest::newRow("no reason given")
            << u"Unable to connect to data source"_s << u"08001"_s << 0 << false << login << unreachable;
        QTest::newRow("wrong password") << u"Login failed for user 'sa'."_s + dataSource << u"42000"_s
                                        << 18456 << false << login << loginRefused;
        QTest::newRow("unknown database")
            << u"Cannot open database \"Nowhere\" requested by the login. The login failed.\nLogin failed for user 'sa'."_s +
                   dataSource
            << u"42000"_s << 4060 << false << login << databaseRefused;
        QTest::newRow("login time-out")
            << u"Timeout expired"_s + dataSource << u"HYT00"_s << 0 << false << login << loginTimedOut;
        QTest::newRow("command time-out")
            << u"Query timeout expired"_s << u"HYT00"_s << 0 << true << command << commandTimedOut;
        QTest::newRow("EOF in the login") << u"Unexpected EOF from the server"_s + dataSource << u"08S01"_s
                                          << 20017 << false << login << brokenOff;
        QTest::newRow("EOF in a command")
            << u"Unexpected EOF from the server"_s << u"08S01"_s << 20017 << false << command << linkLost;
        QTest::newRow("link failure")
            << u"Communication link failure"_s << u"08S01"_s << 0 << false << command << linkLost;
        QTest::newRow("broken socket")
            << u"Unknown error"_s << u"08S01"_s << 0 << false << command << linkLost;
        QTest::newRow("write failed")
            << u"Write to the server failed"_s << u"08S01"_s << 20006 << false << command << linkLost;
        QTest::newRow("the server reconnects to nothing")
            << u"Unable to connect: Adaptive Server is unavailable or does not exist (server db1, port 1433)"_s +
                   dataSource
            << u"08001"_s << 20009 << false << command << unreachable;
        QTest::newRow("a server's own error")
            << u"Invalid object name 'nosuch'."_s << u"42S02"_s << 208 << false << command << QString();
    }
    void driverAnswersBecomeSentences()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, sqlState);
        QFETCH(int, native);
        QFETCH(bool, timeout);
        QFETCH(app::ErrorStage, stage);
        QFETCH(QString, sentence);
        std::unique_ptr<db::DatabaseError> error;
        if (timeout)
            error = std::make_unique<db::TimeoutError>(driverText, sqlState, native);
        else
            error = std::make_unique<db::ConnectionError>(driverText, sqlState, native);
        const QString expected = sentence.isEmpty() ? driverText : sentence + u'\n' + driverText;
        QCOMPARE(app::ErrorText(*error, stage), expected);
        if (stage == app::ErrorStage::Login) {
            QCOMPARE(app::LoginErrorMessage(*error), expected);
            QVERIFY(!app::LoginErrorMessage(*error).contains(error->className()));
        } else {
            QCOMPARE(app::QueryErrorMessage(*error), app::QueryErrorMessage(error->className(), expected));
        }
    }

    // The program's own refusals already say what to do; nothing is put before them.
    void ownRefusalsKeepTheirMessage()
    {
        const db::ConnectionError refusal(
            u"Сервер 127.0.0.1 не поддерживает шифрование, а вход без него запрещён."_s, u"08001"_s);
        QCOMPARE(app::LoginErrorMessage(refusal), refusal.message());
    }

    void sentencesFollowTheLanguage()
    {
        app::translationDictionary().insert(linkLost, u"The connection to the server was lost."_s);
        const db::ConnectionError lost(u"Communication link failure"_s, u"08S01"_s);
        QCOMPARE(app::ErrorText(lost, app::ErrorStage::Command),
                 u"The connection to the server was lost.\nCommunication link failure"_s);
    }
};

QTEST_MAIN(TestQueryErrorMessage)
#include "tst_QueryErrorMessage.moc"
