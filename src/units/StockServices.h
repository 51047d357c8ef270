// What the stock list and the return of issued units need of their neighbours: the unit's
// supplier, the SAP goods-movement bookings of a return or destruction and the delivery-note
// print of a forwarded unit. The bookings and the print go through hooks that the start fills.
#pragma once
#include "core/Db.h"
#include "core/ErrDesk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace mod_SAPMAT {

// instnr (right-trimmed) of the unit's active blutban1 row; "" when there is none.
QString GetInstNr4Kons(const QString& knr, const QString& bart, hemora::db::Database& db);

}  // namespace mod_SAPMAT

namespace hemora::stock {

struct StockHooks {
    using Db = db::Database;
    // The rows of a booking, written in the caller's unit of work on its connection; empty when
    // the rule books nothing.
    using Booking = std::function<void(Db&)>;
    // Plan the destruction or the return to the supplier (product, unit number), and the deletion
    // of a wrongly entered unit: the reads, the question and the messages run at the call, before
    // the unit of work; the rows are written only once its locked re-read accepted the unit.
    std::function<Booking(const QString& bart, const QString& knr, Db&)> SAPMATBuchung4KonsVernichten;
    std::function<Booking(const QString& bart, const QString& knr, Db&)> SAPMATBuchung4KonsRetour;
    std::function<Booking(const QString& bart, const QString& knr, Db&)> SAPMATBuchung4KonsLoeschen;
    // Prints the delivery note of a unit forwarded to an external house.
    std::function<void(const QString& knr, const QString& bart, const QString& remark, const QString& extKurz,
                       const QString& taker, Db&)>
        LS_WTG_DRUCK_START;
};
// The process-wide hooks. The SAP bookings are the hospital folder's: the start fills them, and
// the start-up check names any left empty.
StockHooks& stockHooks();
// Empties the SAP bookings and puts the delivery-note print back (tests).
void resetStockHooks();

}  // namespace hemora::stock
