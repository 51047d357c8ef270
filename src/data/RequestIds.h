// Ids of requests to the archive's programs, built from the clock's second: "<head>yyyyMMddHHmmss<tail>".
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora {

class Released;

// The id of a new request whose answer is read from its row in `table` (column BefundId): while a
// row of the id stands (a request of this workstation earlier in the same second), it waits for
// the next second, so two requests never share a row, an answer or a fetched file.
QString freeRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail);

// A free id drawn and its request row inserted (`insertRow`) in one unit of work under the lock of
// `table`: two windows of one workstation requesting within one second never draw the same id.
QString claimRequestId(db::Database& db, const QString& table, const QString& head, const QString& tail,
                       const std::function<void(const QString& id)>& insertRow);

// A document for the archive (ids "<pnr><admission>yyyyMMddHHmmss<workstation>", drawn as above from
// the rows of `table`): its row is inserted (`insertRow` with the id and the PDF's name `fileOf(id)`)
// and the PDF made under `made` put in that name, in one unit of work under the table's lock, so two
// documents never share an id, a row or a PDF. Inside a caller's unit it joins that unit.
QString claimDocumentId(const Released& r, db::Database& db, const QString& table, const QString& head, const QString& tail, const QString& made,
                        const std::function<QString(const QString& id)>& fileOf,
                        const std::function<void(const QString& id, const QString& file)>& insertRow);

}  // namespace hemora
