// The messages after an administration: the supplier's queue row (F1), the findings file for the
// hospital system (F2), the transfused units for PCS (F3), the SAP unit finding (F4), the SAP goods
// movement (F5) and the archive transfusion finding with its PDF (F6). Each runs inside the
// recording's procedure as its own numbered steps, so after "go on" the next statement runs and a
// failed message never stops the record, which stands already.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QString>

namespace hemora::transfusion {

// What the recording collected for one unit.
struct Administration {
    QString pnr, aufnahme, knr, bart;
    QString adminDate;            // "dd.mm.yyyy"
    QString arzt;
    QString remark;               // after cleaning; "" when none
    bool komplika = false;
    bool destroyed = false;
    QString status;               // "VER", "VRN" or "UBK"
    QString lieferschein, ablDatum, instnr, unitBgr;  // of the unit's stock row
    QString patBgr, surname;      // of the patient's master row; "" when not read
    bool patientFound = false;    // the patient's active master row was read
    QString statKey;              // the statistics blood-group key
    QString station;              // the admission's ward after the ward change
};

// F1: the supplier's queue row, when the patient's master row was found and the site asks for it.
void supplierMessage(Proc& p, int step, const Administration& a, db::Database& db);
// F2: the patient's blood-group findings file for the hospital system (service branch B only).
void findingsFile(Proc& p, int step, const Administration& a, db::Database& db);
// F3: the admission's transfused units for PCS, once its last open unit is recorded.
void pcsExport(Proc& p, int step, const Administration& a, db::Database& db);
// F4, F5, F6 in this order.
void sapUnitFinding(Proc& p, int step, const Administration& a, db::Database& db);
void sapGoodsMovement(Proc& p, int step, const Administration& a, db::Database& db);
void archiveFinding(Proc& p, int step, const Administration& a, db::Database& db);

}  // namespace hemora::transfusion
