// The current row of a versioned table, read under its lock inside the caller's unit of work.
#pragma once
#include "core/Db.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/TableLock.h"

#include <QStringList>

namespace hemora::db {

namespace detail {

// One row as a comparable text; a Null apart from every text.
inline QString rowKey(const QVariantList& row)
{
    QStringList cells;
    for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("\x01") : v.toString());
    return cells.join(QChar(0x1f));
}

// Whether every row of `plain` is among the rows of `locked`.
inline bool covers(const Recordset& locked, const Recordset& plain)
{
    QStringList have;
    for (const QVariantList& r : locked.rows()) have << rowKey(r);
    for (const QVariantList& r : plain.rows()) {
        const qsizetype at = have.indexOf(rowKey(r));
        if (at < 0) return false;
        have.removeAt(at);
    }
    return true;
}

}  // namespace detail

// On the server a row replaced while this read waited for its lock drops out of the read; the
// replacement is committed by then, so the read is repeated until a plain read after it finds no
// current row the locked read lacks (one row or several). Empty only when no current row stands; a
// row replaced under every try gives the unit of work back as a conflict, to be retried whole,
// rather than reading as "no row" or as fewer rows (the caller would then store nothing, or decide
// on part of the rows, and say nothing).
// `table` and `key` name the current row whatever the statement's text: every read of one
// patient's master row queues on one lock, so two units reading it by different statements do not
// each hold one and wait for the other.
inline Recordset readCurrentForUpdate(Database& db, const QString& table, const QVariantList& key, const QString& select,
                                      const QVariantList& params)
{
    // The rows locked here may be copied into their next version: the copy carries their guarded
    // values under their grant, nothing else.
    if (db.engine() != schema::Engine::PostgreSQL) {
        Recordset rs = db.query(select + db.forUpdate(), params);
        guard::grantCopies(db, table, rs);
        return rs;
    }
    // Workstations replacing the same current row queue on the lock of its key first, so the one
    // waiting is served next instead of losing the row to the other's next replacement each time.
    lockKey(db, table, key);
    Recordset rs = db.query(select + db.forUpdate(), params);
    for (int attempt = 1; !detail::covers(rs, db.query(select, params)); ++attempt) {
        if (attempt >= 20)
            throw HemoraError(err::SerializationFailure,
                              QStringLiteral("Die gültige Zeile wurde an einem anderen Arbeitsplatz laufend ersetzt."));
        rs = db.query(select + db.forUpdate(), params);
    }
    guard::grantCopies(db, table, rs);
    return rs;
}

}  // namespace hemora::db
