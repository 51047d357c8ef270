// The person gate's events on the workstation's admissions: what another workstation or the feed
// does to a hospital patient while this one admits them.
#pragma once
#include "core/Db.h"

#include <QString>

class frmPatListnew;

namespace hemora {
class IAdmissionScreen;
}

namespace hemora::reliability {

// The patient data window with the patients named `name` searched; `row` the list's row of `pnr`
// (the workstation ends when she is not listed).
frmPatListnew& patientListed(const QString& pnr, const QString& name, int& row);

// The admission screen with a new patient `name` entered by hand: first name, birth date, sex, the
// ward STAT1 and a blood-group determination.
IAdmissionScreen& newPatientEntered(const QString& name);

// A hospital patient admitted as new on the admission screen while `other` (another workstation's
// connection) gives a master row the patient's hospital number (event 0) or the feed moves the
// case to another number (event 1): the store must be refused, and neither the admission nor a
// second row carrying the number may stand. The screen is left cancelled, ready for the next.
void refusedHospitalAdmission(db::Database& other, const QString& name, const QString& tag, int event);

// The hospital's patient "MUSTER ANNA 01.02.1960" with its own number met on the admission screen's
// takeover (`tag` letters only, so names stay names): `kind` 0 a namesake of another number marked,
// 1 one of several namesakes of other numbers marked (both refused, no admission begun); 2 her own
// row under a married name marked, taken over and admitted further under the hospital's case;
// 3 a namesake without number marked while her row under a married name carries the number
// (stored with a blank), 4 while a new patient with the number waits in the admission queue (both
// refused).
// Afterwards no row but the taken one changed its hospital number, sex, SVNR or group, and the
// refused ones kept everything. The screen is left cancelled, ready for the next.
void hospitalTakeover(db::Database& other, const QString& tag, int kind);

// A hospital patient's SAP admission chosen on the workbench with its order lines (a blood group
// "O-BGR-X<tag>" and units "O-KON-X<tag>", under its case or, every other time, none) and cancelled: the site books SAP
// requests. Call before the round's admission by hand, and `expectNoCancelledSapOrders` after it.
void cancelledSapAdmission(const QString& tag);
// No order line of a cancelled SAP admission (order "O-…-X…") was booked for anybody; the site's
// SAP requests switched off again.
void expectNoCancelledSapOrders(db::Database& db, const QString& pnr);

// The patient window and a new admission meeting on one hospital number, round i of each:
// `licSave` gives its own numberless patient "SAVE<i>" the number "KR<tag>_<i>" on the patient
// window ("saved …" or, refused as carried by another, "refused …"); `licAdmit` admits a new
// hospital patient carrying it ("admitted <pnr> …" or "refused …"). Anything else ends the
// workstation.
void licSave(db::Database& db, const QString& tag, int i);
void licAdmit(db::Database& db, const QString& tag, int i);
// The hospital takeover meeting a new admission on one number: `licTake` takes the hospital's
// "TAKE<i>" with the number "KR<tag>_<i>" onto its own numberless row ("taken …" or "refused …").
void licTake(db::Database& db, const QString& tag, int i);

// The feed and an admission meeting on a case the feed retires, round i of each: `caseFeed`
// delivers the hospital number "KF<tag>_<i>"'s newer case "KF<tag>B_<i>", which retires its older
// case "KF<tag>A_<i>" ("fed …"); `caseAdmit` delivers the older case, then admits the house's
// numberless patient "FB<i>" under it (refused whether it is current or retired: "refused …"), "FC<i>"
// carrying another number (refused naming both: "refused <case> FC<i>") and
// its own patient "FA<i>" carrying the number ("admitted …"). Anything else ends the workstation.
void caseFeed(db::Database& db, const QString& tag, int i);
void caseAdmit(db::Database& db, const QString& tag, int i);

// A new patient waiting in the admission queue under the case "C<pnr>" of her number "L<pnr>",
// which the feed moved to another number before the work list's run: the run takes her without the
// case, her master row with her number ("listed <pnr>"). `numberTaken`: instead another master row
// "X<pnr>" carries her number before the run: her master row is written without it, her admission
// without its case, the carrier named.
void queuedCaseMoved(db::Database& db, const QString& pnr, bool numberTaken = false);

// The feed's message of case `mac` for the hospital number `lic`, stored as the feed stores it (its
// older rows of the case retired).
void delivered(db::Database& db, const QString& mac, const QString& lic);

// Letters for a number: a tag that reads as part of a name.
QString letterTag(qint64 n);

}  // namespace hemora::reliability
