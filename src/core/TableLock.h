// Rows that may not exist yet are decided under a lock of their table: a locked read of a row not
// there locks nothing, so two workstations would both insert it.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"

#include <QStringList>

namespace hemora::db {

// Inside the caller's unit of work. On the server the tables are held until the unit ends
// (SHARE ROW EXCLUSIVE: readers go on, a second writer waits). SQLite's BEGIN IMMEDIATE already
// serialises every writer of the file, so nothing more is taken there.
inline void lockTables(Database& db, const QStringList& tables)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Tabellensperre außerhalb einer Transaktion: ") + tables.join(QStringLiteral(", ")));
    if (db.engine() != schema::Engine::PostgreSQL || tables.isEmpty()) return;
    QStringList names;
    for (const QString& t : tables) names << schema::Catalog::ident(t.trimmed(), db.engine());
    db.executePassThrough(QStringLiteral("LOCK TABLE ") + names.join(QStringLiteral(", ")) + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
}

inline void lockTables(Database& db, const QString& table) { lockTables(db, QStringList{table}); }

}  // namespace hemora::db
