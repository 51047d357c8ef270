// The current row of a versioned table, read under its lock inside the caller's unit of work.
#pragma once
#include "core/Db.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/TableLock.h"

#include <QStringList>

namespace hemora::db {

// On the server a row replaced while this read waited for its lock drops out of the read; the
// replacement is committed by then, so the read is repeated until a plain read after it finds no
// current row the locked read lacks (one row or several). Empty only when no current row stands; a
// row replaced under every try gives the unit of work back as a conflict, to be retried whole,
// rather than reading as "no row" or as fewer rows (the caller would then store nothing, or decide
// on part of the rows, and say nothing).
// `table` and `key` name the current row whatever the statement's text: every read of one
// patient's master row queues on one lock, so two units reading it by different statements do not
// each hold one and wait for the other.
// The rows locked may be copied into their next version: the layer reads their guarded values
// itself, from the table's current rows of the keys the read gave, and grants the copy of those
// values only (never of what the statement's text made up).
Recordset readCurrentForUpdate(Database& db, const QString& table, const QVariantList& key, const QString& select,
                               const Params& params);

// The stock rows (blutban1) going into the unit history (ban1old), read whole under lock: those of
// the unit `key` (knr, bart; every unit when empty) whose state is one of `stats` (any when empty).
// The history may take exactly these rows: the layer grants each its label, expiry, state, owner and
// marker as it read them, the state as `stat` where the road gives one, and nothing else.
Recordset lockStockForHistory(Database& db, const QStringList& stats, const QVariantList& key = {}, const QString& stat = {});

}  // namespace hemora::db
