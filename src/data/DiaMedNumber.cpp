// The DiaMed number of a work-list row, drawn under a lock of the work list.
#include "data/DiaMedNumber.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"

namespace Module5 {

QString nextDiaMedNumber(hemora::db::Database& db1)
{
    using namespace hemora;
    // Without the caller's unit the lock would end with the read and the number could be drawn twice.
    if (!db1.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("DiaMed-Nummer nur innerhalb einer Transaktion"));
    hemora::db::lockTables(db1, QStringLiteral("bgr_arbeitsplatzliste"));
    const QString day = clock::now().date().toString(QStringLiteral("yyyyMMdd"));
    // Deactivated rows count too: their gel cards may still be on the instrument.
    const db::Recordset rs =
        db1.query(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE lfdnr LIKE ?"), {day + QLatin1Char('%')});
    int highest = 0;
    for (const QVariantList& r : rs.rows()) {
        bool ok = false;
        const int n = vb::trim(r.at(0).toString()).mid(day.size()).toInt(&ok);
        if (ok && n > highest) highest = n;
    }
    // The labels and instruments read two digits: no number beyond 99, none given twice.
    if (highest >= 99) return {};
    return day + QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace Module5
