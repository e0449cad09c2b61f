#pragma once

#include "support/TdsReply.h"

#include <QList>

namespace testsupport {

// The columns of QRes, the read-back of #db_search_res: crdate arrives as dd.mm.yyyy text.
inline QList<TdsColumn> resultTableColumns()
{
    return {
        {QStringLiteral("db"), TdsType::NVarChar, 128},          {QStringLiteral("crdate"), TdsType::VarChar, 30},
        {QStringLiteral("xt"), TdsType::NVarChar, 40},          {QStringLiteral("xn"), TdsType::NVarChar, 4000},
        {QStringLiteral("parent_table"), TdsType::NVarChar, 128}, {QStringLiteral("rows"), TdsType::Int},
        {QStringLiteral("main_text"), TdsType::NVarChar, 4000}, {QStringLiteral("Description"), TdsType::VarChar, 4000},
    };
}

} // namespace testsupport
