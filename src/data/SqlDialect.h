// Function names of the database dialect that settings choose (DB_TRIM, SQL_LAENGE) and that go
// into statement text: only names from a fixed set ever reach a statement.
#pragma once
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QString>

#include <functional>

namespace hemora::sqldialect {

// LTRIM, RTRIM or TRIM as DB_TRIM names it; anything else gives LTRIM.
inline QString trimFunction()
{
    const QString fn = vb::trim(settings::text(QStringLiteral("DB_TRIM"))).toUpper();
    return fn == QLatin1String("RTRIM") || fn == QLatin1String("TRIM") ? fn : QStringLiteral("LTRIM");
}

// LENGTH or LEN as SQL_LAENGE names it; anything else gives LENGTH.
inline QString lengthFunction()
{
    const QString fn = vb::trim(settings::text(QStringLiteral("SQL_LAENGE"))).toUpper();
    return fn == QLatin1String("LEN") ? fn : QStringLiteral("LENGTH");
}

// The ORDER BY clause of a sort setting: items that are columns or substr(column, n, m), each with
// ASC or DESC, every column accepted by isColumn. Empty when the setting is empty or names anything
// else, so no setting text of another shape reaches a statement.
QString orderClause(const QString& setting, const std::function<bool(const QString&)>& isColumn);

}  // namespace hemora::sqldialect
