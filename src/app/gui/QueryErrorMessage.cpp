#include "app/gui/QueryErrorMessage.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"

#include <initializer_list>

namespace app {

namespace {

// What went wrong, as far as the user can act on it.
enum class Fault { Other, Unreachable, LoginRefused, DatabaseRefused, TimedOut, LinkLost };

bool saysAny(const QString &text, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The driver speaks English whatever the user's language, and its numbers are not the server's:
// FreeTDS reports its own network failures by their text. The server's own refusals come first, as
// "Unable to connect to data source" follows every failed login; a database that cannot be opened
// comes with "Login failed" too, but a new password would not help.
Fault faultOf(const db::DatabaseError &error)
{
    const QString text = error.message();
    if (error.nativeError() == 4060 || saysAny(text, {"requested by the login"}))
        return Fault::DatabaseRefused;
    if (error.nativeError() == 18456 || saysAny(text, {"Login failed for user"}))
        return Fault::LoginRefused;
    if (saysAny(text, {"Timeout expired"}))
        return Fault::TimedOut;
    if (saysAny(text, {"Unexpected EOF from the server", "Communication link failure", "Unknown error",
                       "Read from the server failed", "Write to the server failed"}))
        return Fault::LinkLost;
    if (saysAny(text, {"Unable to connect", "is unavailable or does not exist"}))
        return Fault::Unreachable;
    return Fault::Other;
}

// One literal each, unbroken: it is the key of its translation.
// clang-format off
QString sentence(Fault fault, ErrorStage stage)
{
    const bool login = stage == ErrorStage::Login;
    switch (fault) {
    case Fault::Unreachable:
        return Translate(QStringLiteral("Не удалось подключиться к серверу. Проверьте имя сервера и порт, запущен ли на нём SQL Server и не закрывает ли подключение сетевой экран."));
    case Fault::LoginRefused:
        return Translate(QStringLiteral("Сервер отклонил вход. Проверьте имя пользователя и пароль (в пароле различаются заглавные и строчные буквы); после нескольких неудачных попыток учётную запись могут заблокировать."));
    case Fault::DatabaseRefused:
        return Translate(QStringLiteral("Сервер не открыл базу данных, указанную для входа. Проверьте её имя и есть ли у пользователя доступ к ней."));
    case Fault::TimedOut:
        if (login)
            return Translate(QStringLiteral("Сервер не ответил за время, отведённое на вход. Проверьте имя сервера и сеть или повторите попытку позже."));
        return Translate(QStringLiteral("Сервер не выполнил запрос за отведённое время. Соединение сохранено: повторите команду, когда сервер будет менее загружен, или сократите запрос."));
    case Fault::LinkLost:
        if (login)
            return Translate(QStringLiteral("Соединение прервалось во время входа. Проверьте имя сервера и порт (по этому адресу может отвечать не SQL Server) и повторите попытку."));
        return Translate(QStringLiteral("Соединение с сервером потеряно: сервер перезапущен или сеть прервалась. Следующая команда подключится заново; временные таблицы и открытая транзакция потеряны."));
    case Fault::Other:
        break;
    }
    return {};
}
// clang-format on

} // namespace

QString QueryErrorMessage(const db::DatabaseError &error)
{
    return QueryErrorMessage(error.className(), ErrorText(error, ErrorStage::Command));
}

QString QueryErrorMessage(const QString &className, const QString &message)
{
    return Translate(QStringLiteral("При выполнеии запроса возникла ошибка в классе ")) + className +
           QStringLiteral("\r\n") + Translate(QStringLiteral("Сообщение об ошибке: ")) + message;
}

QString ErrorText(const db::DatabaseError &error, ErrorStage stage)
{
    const QString explained = sentence(faultOf(error), stage);
    if (explained.isEmpty())
        return error.message();
    return explained + QLatin1Char('\n') + error.message();
}

QString LoginErrorMessage(const db::DatabaseError &error)
{
    return ErrorText(error, ErrorStage::Login);
}

} // namespace app
