// Lists of the report module printed straight to a printer.
#pragma once
#include "core/Db.h"

#include <QString>

namespace HMLOCREP_1 {

// The blood-group request lists: the control list (BGR_ARBPL_REP_3) of the pending control
// requests, then the first and second work list of the pending requests. The control requests
// printed are marked printed by their keys read before the print.
void bgr_anforderung_druck(short i, short start, hemora::db::Database& db);

// The order number of a work-list series: start / BGR_ARBPL_ANZAHL rounded up; "" below 1.
// A divisor of 0 with a start of 1 or more is error 11.
QString orderNumber(short start, int perSeries);

}  // namespace HMLOCREP_1
