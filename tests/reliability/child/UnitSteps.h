// The unit screens as the reliability workstation drives them: receipt, assignment, stock list,
// issue, recording, crossmatch, return and the corrections.
#pragma once
#include "core/Db.h"
#include "units/UnitTrace.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKonsEin.h"
#include "units/frmKonsZuweis.h"
#include "units/frmKrtst.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace hemora::reliability {

// Unit numbers as the receipt reads them: a letter and eight digits.
QString unitNumber(const QString& first, long i);
// An analyser O line of her unit's crossmatch as the analyser returns it: the specimen as the
// site's order writer sent it (the unit framed by the site's start and pilot characters).
QString crossmatchOrderLine(const QString& kisnr, const QString& knr);

// The receipt screen opened on `product` (the workstation ends when it offers none).
std::unique_ptr<frmKonsEin> openReceipt(const QString& product);
// A donor's own bag typed for her (her stored group `hers`) under its label's A +, and saved.
void receiveAutologousBag(const QString& pnr, const QString& knr, const QString& hers, const QString& note);

// The receipt screen: `units` of `product` taken in (A +, expiry in three weeks), then saved.
void receive(const QStringList& units, const QString& product = QStringLiteral("EK"));
// The receipt screen: one EK unit (A +) whose label gives `expiry`, saved; `slip` first enters it with
// the label's date missing or already past, which must be refused with the number kept. The stored
// expiry is the label's.
void receiveLabelled(const QString& knr, const QDate& expiry, int slip, hemora::db::Database& db);
// The receipt screen's barcode frame: bags of other groups and expiries scanned in a row, each
// taken with Enter and the receipt saved; each stored unit must carry its own label's group and
// expiry, never a code left in a box by the bag before.
void receiveScannedInARow(const QStringList& knrs, hemora::db::Database& db);
// The receipt screen under the ISBT 128 setting, a donation number typed with its check character:
// listed and stored under the number alone (true), or refused as not matching it (false).
bool receiveTyped(const QString& typed);
// The same as `receive` with one unit more, which another receipt stores after it was listed here and
// before the save: the save names it, stores the others and counts only them.
void receiveBesideADuplicate(const QStringList& units, const QString& duplicate, hemora::db::Database& db);
// The receipt screen: a bag the stock holds under `padded` with a trailing blank (an older site's
// row, set up here) typed first and refused at entry as held, then `units` taken in and saved.
void receiveBesideAPaddedRow(const QStringList& units, const QString& padded, hemora::db::Database& db);
// The receipt screen: an autologous EB bag of group A + (its label's) taken in for the donor <pnr>
// (stored `hers`, no EB request of hers) and saved: held for her with its donation row.
void receiveDonorsBag(const QString& knr, const QString& pnr, hemora::db::Database& db, const QString& hers = QStringLiteral("A +"));
// The same for a new donor <pnr> whose master holds no group yet: her own bag is held for her.
void receiveForADonorWithoutGroup(const QString& knr, const QString& pnr, hemora::db::Database& db);
// The receipt screen: an EB bag whose label says B + taken in for the donor <pnr> (stored A +):
// refused at entry naming both groups, nothing listed or stored.
void receiveDonorsContradictingBag(const QString& knr, const QString& pnr, hemora::db::Database& db);
// The receipt screen: the bag `knr` the stock holds typed as `typed` (another spelling of its
// number), with its group and expiry: refused at entry as held, nothing listed.
// A bag typed Rh D positive with a formula without D: refused naming both, then typed with number
// and expiry only, refused for its missing group; nothing stored.
void receiveFormulaAgainstItsSign(const QString& knr, hemora::db::Database& db);
void receiveHeldAgain(const QString& typed, const QString& knr);
// A delivery line of an EK bag (A +) naming the donor <pnr> stored: free as its label says, said
// to be no autologous unit, bound to nobody.
void receiveLineNamingADonor(const QString& knr, const QString& pnr, hemora::db::Database& db);

// Another receipt storing one EK unit of group `bgr` (expiry in three weeks), through the stock's
// writer in a unit of work of its own.
void storeElsewhere(const QString& knr, const QString& bgr, hemora::db::Database& db);

// The receipt screen on one unit another workstation may be taking in at the same moment: "stored",
// "held" (the entry found it in the stock already) or "duplicate" (the save found it there).
// `typed` (when given) is how this workstation types the bag's number `knr` from its label.
void receiveTwin(const QString& knr, const QString& typed = QString());

// The assignment screen with the standing request of `pnr` and `product` opened.
std::unique_ptr<frmKonsZuweis> openRequest(const QString& pnr, const QString& product);

// Selects the first row of the grid whose unit number starts with `knr`; the unit's number, or
// nothing when none is listed.
QString pick(DataGrid* g, const QString& knr);

// The assignment screen: the unit released from the request of `pnr`.
void release(const QString& pnr, const QString& knr, const QString& product = QStringLiteral("EK"));
// The end of a day's work: units ready or reserved for a patient that will not go out, taken
// back into the free stock: the ready ones marked together on the issue screen's list and their
// requests withdrawn ("Anforderung Rücknahme"), the reserved ones released on the assignment
// screen. Each "takenback <knr> <pnr>" when free after, else "notfreed <knr> <pnr>" (released in an
// emergency with its crossmatch to follow, or moved by another workstation meanwhile).
struct HeldUnit {
    QString knr, pnr, bart, stat;
};
void takeBack(const QList<HeldUnit>& held, db::Database& db);

// The assignment screen on the standing request of `pnr`: the first offered unit whose number starts
// with `knr` assigned and the assignment completed. Each step acknowledged with the unit's number;
// the unit, or nothing when none was offered or another workstation took it first.
QString assign(const QString& pnr, const QString& knr, const QString& product = QStringLiteral("EK"));
// The same for a unit of a product the request accepts in place of its own (the alternatives ticked).
QString assignAlternative(const QString& pnr, const QString& knr, const QString& product);
// Her open request of `product` ended as a depot ends one no longer needed: its count taken down on
// the assignment screen until nothing is left to provide; fails the workstation when the count stays
// or the list still shows it. Whether there was a listed request to end.
bool endRequest(db::Database& db, const QString& pnr, const QString& product = QStringLiteral("EK"));

// The stock list's free A units of EK: the first one of the pool irradiated (to EKB) or deleted as
// entered in error, through its buttons. "irradiated", "deleted", or "passed" when another
// workstation took it first; "unlisted" when the pool has no free unit left.
void onStockList(bool irradiate, db::Database& db);

// The issue screen opened in list mode with its list built; the row of `knr` in `at` (-1: not listed).
std::unique_ptr<frmKonsAusgabe> openIssueList(const QString& knr, int& at);

// The issue screen from its list: the unit issued to its patient's ward, taken by a nurse; whether
// this workstation issued it. With `alsoFor`, the first other unit listed for that patient is marked
// as well: its own workstation may be issuing it at the same moment, and one of the two bookings is
// refused (the user confirms the message and the booking goes on with the next unit).
// `beforeBooking` runs once the rows are marked, before the booking: the list as the screen read it.
// A unit refused by the gate with a message is acknowledged "refused" too.
bool issue(const QString& knr, db::Database& db, const QString& alsoFor = QString(), const std::function<void()>& beforeBooking = {});

// The issue screen in barcode mode: the unit scanned and issued (or taken back); whether this
// workstation did it.
bool barcode(const QString& knr, db::Database& db, bool takeBack);

// The transfusion recording from its list: the unit administered (with `destroyed`: destroyed at
// the ward, "destroyed" once its record stands in `db`, else "unstored" and what was said);
// closing the screen moves the finished units into the history.
bool record(const QString& knr, bool destroyed = false, db::Database* db = nullptr);
// The same, administered with its complication ticked: "recorded" once its record with the
// complication stands in `db`, else "refused" or "unstored" as above.
bool recordWithComplication(const QString& knr, db::Database& db);
// The recording with, now and then, its read of the ward failing ("go on" or "leave"): the messages
// after it carry the ward, so none of them goes in that run (they stay due for the next opening);
// the site's rules hold for her and the unit after.
void recordAfterAFailedRead(const QString& knr, const QString& pnr, db::Database& db);

// The crossmatch screen opened through the main window's command (under the crossmatch lock, which
// another workstation may hold), its list shown; nothing when another workstation holds it.
frmKrtst* openCrossmatch();
// The row of `pnr`'s unit `knr` on the crossmatch list, or -1.
int crossmatchRow(frmKrtst& s, const QString& pnr, const QString& knr);
// The crossmatch screen closed, whatever it shows.
void closeCrossmatch();
// The crossmatch screen opened, the unit's row marked and committed as compatible (or incompatible).
bool crossmatch(const QString& pnr, const QString& knr, bool incompatible = false);
// The same unit released in an emergency: "OHNE KREUZTEST" with the crossmatch to follow (it goes
// with its slip and stays reserved for her): "released <unit>", or "uncrossmatched".
bool releaseInEmergency(const QString& pnr, const QString& knr);

// The road's adversarial events on her red cells `knr` (received here, assigned to `pnr`); `turn`
// chooses the variant. Each ends the workstation when something wrong went out or a site rule broke.
// Crossmatched "JA", then her stored group found written with the letter O ("O +") or as an ABO-only
// "0" (by turns): the issue refuses the A unit; her group is put back to "A +" after.
void groupWithLetterO(db::Database& db, const QString& pnr, const QString& knr, long turn);
// Her red cells crossmatched "JA" or (by turns) "NEIN", then every fact the issue, label and filing
// gates decide on written plainly by a second connection (on the server also under the workstations'
// login set up by hand): each refused, nothing of it left, the gate's decision for her unit as before
// and the site's rules holding.
void ungrantedFactWrites(db::Database& db, const QString& pnr, const QString& knr, long turn);
// Her group withdrawn or corrected on another workstation (by turns) while her crossmatch entry
// stands open, or after its "JA": no "JA" stored on the withdrawn group, and the unit never issues
// on it; her group is put back to "A +" after.
void groupWithdrawnUnderOpenCrossmatch(db::Database& db, const QString& pnr, const QString& knr, long turn);
// The analyser's "Inkompatibel" over negative cells taken over on the crossmatch screen (the road's site
// defines the result's components): the verdict
// ring never reaches "JA"; then "JA" set on the button anyway and committed, or (by turns) the screen
// left and the unit judged "JA" by hand on a second workstation without a new run: nothing stores
// "JA", the unit stays reserved for her and never issues.
void incompatibleRungToJa(db::Database& db, const QString& pnr, const QString& knr, long turn);
// Released in an emergency, then crossmatched "NEIN" (it stays RES for her at her ward), then
// recorded destroyed at the ward or transfused with its complication (by turns): it never issues.
void emergencyThenIncompatible(db::Database& db, const QString& pnr, const QString& knr, long turn);

// The return window: the issued unit found and taken back into the free stock. With `db`, whether
// it was: "returned", or "passed" when no return stands for it (recorded elsewhere meanwhile).
void giveBack(const QString& knr, const QString& product = QStringLiteral("EK"), db::Database* db = nullptr);

// A correction window's trace: the product chosen, the number typed and the search started; whether
// the window then offers its change.
bool traceUnit(UnitTraceWindow& w, const QString& knr, const QString& product);

// "Änderung Konservenstatus": the unit traced and put back to issued on `day` (today when none; a
// past day is judged on that day); whether the change was made ("restored"), refused as changed
// since the trace ("unrestored") or not offered ("untraced").
bool restore(const QString& knr, const QString& product, const QDate& day = {});

// "Änderung Konservendaten": the unit's delivery-note number and expiry corrected, acknowledged with
// both ("corrected <unit> <note> <expiry yyyy.mm.dd>").
void correct(const QString& knr, const QString& product, const QString& note, const QDate& expiry);
// The same correction typed a day beyond the unit's receipt plus its product's shelf life (a
// mistyped year): refused, not asked, and nothing of it written: "refused <knr> <day>", or
// "untraced <knr>".
void correctBeyondItsBound(const QString& knr, const QString& product, const QString& note, hemora::db::Database& db);

// "Extraleistung Konserven": the administered unit's emergency service billed afterwards: "billed",
// "billedalready" (another workstation billed it first), "unbilled" (no billing row to copy).
void billEmergency(const QString& knr, const QString& product);

// The issue screen's list action on one unit: "switch" (to the irradiated product), "sendback" (to
// the crossmatch) or "withdraw" (the request); acknowledged as done or "passed".
void listAction(const QString& action, const QString& knr, const QString& newProduct, db::Database& db);

// FFP made irradiable into FFPB, once per site.
void irradiableFfp(db::Database& db);
// The same, and FFPB accepted for a request of FFP (aequv), once per site.
void alternativeFfp(db::Database& db);

}  // namespace hemora::reliability
