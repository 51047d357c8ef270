// The current row of a versioned table, read under its lock inside the caller's unit of work.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"

#include <QStringList>

namespace hemora::db {

// On the server a row replaced while this read waited for its lock drops out of the read; the
// replacement is committed by then, so the read is repeated until it finds it. Empty only when no
// current row stands; a row replaced under every try gives the unit of work back as a conflict, to
// be retried whole, rather than reading as "no row" (the caller would then store nothing and say
// nothing).
inline Recordset readCurrentForUpdate(Database& db, const QString& select, const QVariantList& params)
{
    if (db.engine() != schema::Engine::PostgreSQL) return db.query(select + db.forUpdate(), params);
    // Workstations replacing the same current row queue on one lock of its key first, so the one
    // waiting is served next instead of losing the row to the other's next replacement each time.
    QStringList key{select};
    for (const QVariant& v : params) key << v.toString();
    db.query(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(CAST(? AS text)))) AS k"), {key.join(QChar(0x1f))});
    Recordset rs = db.query(select + db.forUpdate(), params);
    for (int attempt = 1; rs.isEOF(); ++attempt) {
        if (db.query(select, params).isEOF()) return rs;
        if (attempt >= 20)
            throw HemoraError(err::SerializationFailure,
                              QStringLiteral("Die gültige Zeile wurde an einem anderen Arbeitsplatz laufend ersetzt."));
        rs = db.query(select + db.forUpdate(), params);
    }
    return rs;
}

}  // namespace hemora::db
