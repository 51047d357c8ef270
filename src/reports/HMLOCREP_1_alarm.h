// The unit alarm lists of the stock check: "kaalarm.rpt" (request shortages) and "apoalarm.rpt"
// (pharmacy products below their minimum).
#pragma once
#include "core/Db.h"

#include <QString>

namespace HMLOCREP_1 {

// Prints the template when kalarm holds a row (of any workstation) and gKonsAusSilent is not -1.
void kons_alarm_druck(const QString& report, hemora::db::Database& db);

}  // namespace HMLOCREP_1
