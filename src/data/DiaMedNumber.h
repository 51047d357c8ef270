// The DiaMed number of a work-list row: the date "yyyymmdd" and a two-digit sequence number of the
// day. The admission and the unit assignment draw it through this one function.
#pragma once
#include "core/Db.h"

#include <QString>

namespace Module5 {

// The next DiaMed number of the day in the work list bgr_arbeitsplatzliste of db1: the highest
// sequence number of the day among its rows, active or not, plus one ("01" for the first); ""
// when the day's 99 numbers are used up. Runs inside the caller's unit of work, which must also
// insert the row: a server's table stays locked until that unit ends (a SQLite writer holds the
// file from BEGIN IMMEDIATE on), so two workstations never draw the same number.
QString nextDiaMedNumber(hemora::db::Database& db1);

}  // namespace Module5
