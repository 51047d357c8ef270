// The request counters and the unit status after a crossmatch: what a committed verdict does to the
// unit's stock row, its reservations and movements, the patient's request and the monthly
// crossmatch statistics per ward (table krtest).
#pragma once
#include "data/UnitGate.h"

#include <QString>
#include <optional>
#include <vector>

namespace hemora::db {
class Database;
}

namespace Module10 {

// k_rest and kanz of the admission's first active request row; "999" for both when there is none.
void kr_kons_anzahl_read(const QString& Pnr, const QString& aufnahme, QString& k_rest, QString& kanz,
                         hemora::db::Database& db1);
// Gives the unit of a rejected crossmatch back to the admission's request: the request row of the
// unit's product (else the first request row read) gets K_rest one higher, never above kanz. The
// count is written relative to the row read under lock, so a change made meanwhile is kept.
void kr_kons_anzahl_zurueck(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                            hemora::db::Database& db1);
// Stock status and owner, reservations, movements and statistics for the verdict of datastr
// (indexed from 1: 1 unit, 2 product, 3 patient, 4 admission, 16 verdict, 19 crossmatch to follow).
// Her unit becomes ready only under `verdict`, the issue gate's permit the caller asked for in this
// unit of work before its first write (a verdict it refused is said by the caller, nothing stored);
// a verdict that makes it ready without one is a broken invariant. `releasedBefore`: the
// unit already went out as an emergency without crossmatch; an incompatible verdict then keeps it
// reserved for her with its movement, since the bag is at her ward. `lockedStat`, when given: the
// unit's stock row as this unit of work read it under lock and left it (no value: no current row).
void kr_blutbank_status(std::vector<QString>& datastr, short p_vis, hemora::db::Database& db1, const unitgate::Permit* verdict = nullptr,
                        bool releasedBefore = false, const std::optional<QString>* lockedStat = nullptr);

}  // namespace Module10
