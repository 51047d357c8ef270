// The association's blood-group and serology finding for the findings archive: one run builds the
// findings document of an admission (header, request row, numbered detail rows), waits for the
// archive's answer, settles the validation status, prints or previews the report and sets the
// document's send status. The findings print, the patient list and the preview window reach it
// through the findings print's hand-over point (install()).
#pragma once
#include "core/Proc.h"
#include "core/Db.h"

#include <QString>
#include <functional>

namespace HMLOCREP_1::lindgau {

using hemora::db::Database;

// One run. aufnahme comes back as stored in patdat, jobnr as the run's new job number; with
// duplikat -1 jobnr carries in the case number to use when the admission has none. ausgabe: 0
// nothing, 1 print and hand over, 2 hand over only, 3 print (or preview) only. vorlaeufig -1: a
// finding without the second person's reading is issued as provisional. vorschau -1: built for the
// preview window. vidmodul -1: started from the validation module. db1 is not used: the run works
// on a connection of its own. A call while a run is under way is not taken.
void LINDGAU_bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat, short vorbefund,
                        short ausgabe, short vorlaeufig, short vorschau, short vidmodul, Database& db1);

// The blood-group finding's hand-over to the SAP findings outbox (finding id, case number, ABO,
// Rh, Rh formula, Kell, station, ward account, patient, admission, job number).
using BefundRFC2 = std::function<void(const hemora::Released& r, const QString& sBID, const QString& kisnr, const QString& BGR, const QString& rh,
                                      const QString& rhform, const QString& KELL, const QString& station,
                                      const QString& konto, const QString& Pnr, const QString& AUFNAHME,
                                      const QString& jobnr, Database& db1)>;
// The start fills it; a due hand-over without it is an error of the program.
void setBefundschreibenRFC2(BefundRFC2 outbox);
const BefundRFC2& befundschreibenRFC2();

// Registers the run on the findings print's hand-over point.
void install();

}  // namespace HMLOCREP_1::lindgau
