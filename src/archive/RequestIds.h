// Ids of requests to the archive's programs, built from the clock's second: "<head>yyyyMMddHHmmss<tail>".
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora::archive {

// The id of a new request whose answer is read from its row in `table` (column BefundId): while a
// row of the id stands (a request of this workstation earlier in the same second), it waits for
// the next second, so two requests never share a row, an answer or a fetched file.
QString freeRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail);

// A free id drawn and its request row inserted (`insertRow`) in one unit of work under the lock of
// `table`: two windows of one workstation requesting within one second never draw the same id.
QString claimRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail,
                       const std::function<void(const QString& id)>& insertRow);

}  // namespace hemora::archive
