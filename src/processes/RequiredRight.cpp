#include "processes/RequiredRight.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"

#include <algorithm>
#include <array>

namespace processes {

bool IsPermissionError(const db::DatabaseError &error)
{
    static constexpr std::array numbers{229, 230, 262, 297, 300, 2571, 15247};
    return std::find(numbers.begin(), numbers.end(), error.nativeError()) != numbers.end();
}

QString MissingRightText(const db::DatabaseError &error, const QString &right)
{
    if (!IsPermissionError(error))
        return {};
    return app::Translate(QStringLiteral("Для этого отчёта нужно право %1, которого нет у вашего имени входа."))
               .arg(right) +
           QStringLiteral("\r\n") + app::Translate(QStringLiteral("Ответ сервера: %1")).arg(error.message());
}

QString RowsHiddenText(const QString &right)
{
    return app::Translate(
               QStringLiteral("Сервер не показал эти данные: для них нужно право %1, которого нет у вашего имени входа."))
        .arg(right);
}

} // namespace processes
