#include "app/gui/QueryErrorMessage.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"

namespace app {

QString QueryErrorMessage(const db::DatabaseError &error)
{
    return QueryErrorMessage(error.className(), error.message());
}

QString QueryErrorMessage(const QString &className, const QString &message)
{
    return Translate(QStringLiteral("При выполнеии запроса возникла ошибка в классе ")) + className +
           QStringLiteral("\r\n") + Translate(QStringLiteral("Сообщение об ошибке: ")) + message;
}

} // namespace app
