// The current row of a versioned table, read under its lock inside the caller's unit of work.
#pragma once
#include "core/Db.h"

namespace hemora::db {

// On the server a row replaced while this read waited for its lock drops out of the read; the
// replacement is committed by then, so the read is repeated a few times until it finds it. An
// empty result only when no current row stands.
inline Recordset readCurrentForUpdate(Database& db, const QString& select, const QVariantList& params)
{
    Recordset rs = db.query(select + db.forUpdate(), params);
    for (int attempt = 1; attempt < 10 && rs.isEOF() && db.engine() == schema::Engine::PostgreSQL; ++attempt)
        rs = db.query(select + db.forUpdate(), params);
    return rs;
}

}  // namespace hemora::db
