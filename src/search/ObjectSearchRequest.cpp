#include "search/ObjectSearchRequest.h"

#include "app/Translation.h"
#include "db/Query.h"
#include "search/KindFlags.h"

namespace search {

void BindObjectSearchParameters(db::Query &query, const ObjectSearchRequest &request)
{
    query.setParameter(QStringLiteral("fstr"), request.pattern, db::ParamType::Unicode);
    query.setParameter(QStringLiteral("db"), request.database, db::ParamType::Unicode);
    query.setParameter(QStringLiteral("wf"), request.scope, db::ParamType::Int);
    query.setParameter(QStringLiteral("all"), request.allKinds, db::ParamType::Bool);
    for (const KindFlag &flag : KindFlags())
        query.setParameter(flag.parameter, request.kinds.value(flag.parameter, false), db::ParamType::Bool);
    query.setParameter(QStringLiteral("df"), request.createdFrom, db::ParamType::DateTime);
    query.setParameter(QStringLiteral("dt"), request.createdTo, db::ParamType::DateTime);
}

QString FoundStatusText(int rowCount)
{
    return app::Translate(QStringLiteral("Найдено объектов:")) + QLatin1Char(' ') + QString::number(rowCount);
}

QString NotFoundStatusText(const QString &searchText)
{
    return app::Translate(QStringLiteral("Ничего не найдено по запросу \"")) + searchText + QLatin1Char('"');
}

} // namespace search
