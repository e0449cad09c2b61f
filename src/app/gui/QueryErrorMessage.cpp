#include "app/gui/QueryErrorMessage.h"

#include "app/gui/TranslateSpaced.h"
#include "db/DatabaseError.h"

namespace app {

QString QueryErrorMessage(const db::DatabaseError &error)
{
    return QueryErrorMessage(error.className(), error.message());
}

QString QueryErrorMessage(const QString &className, const QString &message)
{
    return TranslateSpaced(QStringLiteral("При выполнеии запроса возникла ошибка в классе ")) + className +
           QStringLiteral("\r\n") + TranslateSpaced(QStringLiteral("Сообщение об ошибке: ")) + message;
}

} // namespace app
