// Function names of the database dialect that settings choose (DB_TRIM, SQL_LAENGE) and that go
// into statement text: only names from a fixed set ever reach a statement.
#pragma once
#include "core/Db.h"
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

// A key compared without regard to trailing blanks (RTRIM) defeats the index on its column. On the
// local file every such value lies in [value, value + "!") in SQLite's binary order: this appends
// that range. On the server (whose collation need not be binary) it appends the few values the
// column's width allows: the value with no, one, two ... blanks up to the width. Either way the index
// serves and the RTRIM comparison still decides.
inline void rtrimKeyRange(const db::Database& db, QString& sql, db::Params& params, const QString& table, const QString& column,
                          const QString& value)
{
    const QString base = vb::rtrim(value);
    if (db.engine() == schema::Engine::SQLite) {
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ? || '!'");
        params << base << base;
        return;
    }
    const schema::Table* t = schema::site().table(table);
    const schema::Column* c = t ? t->column(column) : nullptr;
    if (!c || c->width <= 0 || c->width > 64 || base.size() > c->width) return;
    QStringList marks;
    for (qsizetype n = base.size(); n <= c->width; ++n) {
        marks << QStringLiteral("?");
        params << base + QString(n - base.size(), QLatin1Char(' '));
    }
    sql += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + marks.join(QLatin1String(", ")) + QLatin1Char(')');
}

}  // namespace hemora::sqldialect
