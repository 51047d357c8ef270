// Blood-group findings to SAP: one validated finding of an admission as a message of the findings
// outbox (RFCBefMain / RFCBefDetail), which a sender outside the program passes on to SAP.
#pragma once
#include "core/Db.h"

#include "core/Proc.h"
#include <QString>

namespace mod_rfcbef {

// Writes the header with send status -1, the fixed block of 18 field rows (group "AAAAA") and the
// antibody and Coombs results of the finding from number 20, then sets the status to 0, or to 5
// when a required value is missing or a row failed (with the message "RFC-Befund").
void befundschreiben_RFC2(const hemora::Released& r, const QString& sBID, const QString& kisnr, const QString& BGR, const QString& rh,
                          const QString& rhform, const QString& KELL, const QString& station, const QString& konto,
                          const QString& Pnr, const QString& AUFNAHME, const QString& jobnr, hemora::db::Database& db1);

// Fills the test-time fields (TDLSZEITAKS, TDLSZEITAKB, TDLSZEITDCO, TDLSZEITMCO) of one message of
// RFCBefDetail: each such row holds the admission the test was done under and gets the hhmm of the
// result stamp of that admission's active test row, "0000" when no row has a result. One update per
// row, no transaction; a failed read of the message's rows ends it silently.
void GetTime4RFC(const QString& sCompName, const QString& sWannEin, const QString& sPNR, const QString& sAUFNAHME,
                 hemora::db::Database& db1);

}  // namespace mod_rfcbef
