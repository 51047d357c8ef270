// The day number of an admission's blood-group work, as analyser orders and results carry it.
#pragma once
#include "core/Db.h"

#include <QString>

namespace mod_bgrtagesnum {

// The lfdnr of the admission's active bgr_arbeitsplatzliste row (the last non-NULL one read), or
// "NOFOUND".
void GetBGRTagesNum(const QString& sPNR, const QString& sAufnahme, QString& sBGRTagesNum, hemora::db::Database& db1);
// The patient's highest active day number of today (lfdnr LIKE today "yyyyMMdd" + SQL_DELI1,
// whatever the admission), or "NOFOUND".
void GetBGRTagesNum4Heute(const QString& sPNR, QString& sBGRTagesNum, hemora::db::Database& db1);
// The same from the workstation's local DiaMed work-list file (DIAMED_DATABASE_LOCAL 1); db1 is not read.
void GetBGRTagesNumTestbetrieb(const QString& sPNR, const QString& sAufnahme, QString& sBGRTagesNum,
                               hemora::db::Database& db1);

}  // namespace mod_bgrtagesnum
