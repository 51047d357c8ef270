// Module8: checks of what users type or scan (dates, names and free texts, blood-group entries,
// unit numbers), the blood-group plausibility, the request bookkeeping of units and the product
// checks. Out-parameters are references, as the callers pass them.
#pragma once
#include "core/Db.h"
#include "core/VbStrings.h"
#include "data/ReadingCells.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace hemora {
// -1 while the current patient counts as a child, else 0 (set by kind_check).
inline short gPatIsChild = 0;
}  // namespace hemora

namespace Module8 {

// ---- dates
// "dd.mm.yyyy" -> "yyyy.mm.dd"; any other text unchanged.
QString ChangeDat2YYYYMMDD(const QString& sOrigDat);
// "yyyy.mm.dd" -> "dd.mm.yyyy"; any other text unchanged.
QString ChangeDat2DDMMYYYY(const QString& sOrigDat);
// Silent normaliser: returns "" or the fault text, dat_err 0..5, dat_text_out "dd.mm.yyyy" on 0.
// A two-digit year falls in the hundred years from 96 years before to 3 years after this year.
QString f_Datum_Check(QString& dat_text, QString& dat_text_out, short& dat_err);
// The check of typed dates, with its messages.
void datum_check(QString& dat_text, short& dat_err);
// The birth-date check of the admission; sets errlog 1 and errtxt on a refusal (never 0).
void gebdat_check(QString& dattext, const QString& vn, short& errlog, QString& errtxt);
// Sets gPatIsChild from a birth date "dd.mm.yyyy".
void kind_check(const QString& dattext);
// The year a two-digit year stands for, relative to `currentYear`.
int twoDigitYear(int yy, int currentYear);

// ---- texts
void commacheck(QString& ntext);
void commacheck2(QString& ntext);
void namencheck(QString& ntext);
void umlaut_chg(const QString& Tname, QString& search_key);
QString StripLeadingEquals(const QString& code);

// ---- blood-group and result entries
void rh_form_check(QString& txt, short& testrh, const QString& BGR, const QString& VONWO);
void bgr_ergebnis_check(const QString& bgt, const QString& rht, const QString& tcc, const QString& tdd,
                        const QString& tee, const QString& KELL, QString& lbldo);
void check_to_kell(const QString& BGR, QString& bgrret);
void textkell_check(QString& Textkell);
void ak_screening_check(QString& ak_screening);

// ---- unit numbers
// The LS_LIEFERANT value of the supplier's ISBT 128 V2.2 format: it selects that delivery-file
// reader and cuts unit numbers to the 13 characters of a donation number.
inline constexpr const char* kIsbtSupplier = "KORNAU_ISBT128_V2.2";
// The same format under the name the receipt's delivery-file reader knows it by.
inline constexpr const char* kIsbtSupplierNord = "BSDNORD_ISBT128_V2.2";
// The ISBT 128 donation identification number of a scanned, delivered or typed text, read in upper
// case and without blanks: after an optional data identifier "=", a facility character (A–N, P–Z,
// 1–9) and twelve digits, then nothing, the two flag characters or the one check character typed
// from the label. Flags 00–59
// carry no check, 60–96 carry 60 + the check value; a check that disagrees or other flags refuse
// the text, naming it. NoDin for any other text.
struct DinReading {
    enum Kind { NoDin, Din, Refused } kind = NoDin;
    QString din;      // the 13 characters
    QString refusal;  // with Refused
};
DinReading isbtDin(const QString& text);
// The warning of a unit number shorter than six characters.
QString knrTooShortText();
// The stored form of an entered unit number without the product lookup: upper case without
// blanks, and for every product type but KNO and APO a donation number read by isbtDin (its "=",
// flags or check character go; any other number stays whole), whatever the delivery-file setting;
// tooShort where tstknr warns.
struct KnrText {
    QString knr;
    bool tooShort = false;
    QString refusal;  // a donation number its check contradicts (knr is then empty)
};
KnrText tstknrText(const QString& txt3, const QString& productType);
// The number as the stock's identity compares it: upper case, no blanks.
QString unitIdentity(const QString& knr);
// Whether a product type's units carry a label's number and group (all but KNO and APO).
bool numberedByItsLabel(const QString& productType);
// The one presence check of a unit in the stock ("blutban1") or its history ("ban1old"): a current
// row of its identity (the identity index's key) and product.
bool unitHeld(hemora::db::Database& db, const QString& table, const QString& knr, const QString& bart);
// The same for many units, in one read per hundred.
std::vector<bool> unitsHeld(hemora::db::Database& db, const QString& table, const std::vector<std::pair<QString, QString>>& units);
// Brings an entered unit number into its stored form; test = 1 after the too-short warning or a
// donation number refused for its check character (the number is then emptied).
void tstknr(QString& txt3, const QString& bart, short& test, hemora::db::Database& db1);
// Duplicate check at unit receipt. `db` names the table: only "BLUTBAN1" and "BAN1OLD" are read.
void check_knr_in_blutban(const QString& KNR, const QString& bart, const QString& db, short& OK,
                          const QString& produktgruppe, hemora::db::Database& db1);
// Opens the site database into an empty reference.
void EnsureDatabaseOpen(hemora::db::Database& db);

}  // namespace Module8

namespace hemora::lookups {
// Upper case character by character, as the system's UCase: "ß" stays, lengths never change.
QString ucase(const QString& s);
// The spellings of a name in capitals a search must find: "ß" written "SS" (as the screens' fields
// make it) first, then each "SS" of it written "ß" or not (as the feeds' names are stored), and the
// name as given.
QStringList nameSpellings(const QString& upper);
// "column LIKE ?" for a name beginning with `upper`, or one LIKE a spelling joined by OR in
// brackets; each spelling followed by `wildcard` goes into `params`.
QString nameBegins(const QString& column, const QString& upper, const QString& wildcard, db::Params& params);
using vb::rtrim;
// The leading whole number of a text (VB Val on digits): "0002" -> 2, "x" -> 0.
long long leadingNumber(const QString& s);
// A LIKE pattern operand with its wildcards escaped by "!" (use with ESCAPE '!').
QString likeEscape(const QString& s);
}  // namespace hemora::lookups

namespace Module8 {

// ---- autologous units and product types
// Namesake check with its question; false when the user answers No, or when the check could not
// be made (the error was shown): a failure never lets the workflow go on unwarned.
bool Check4AuthologeKonservenWithName_Vorname(const QString& sNAME, const QString& sVORNAME, const QString& sGEBDAT,
                                              const QString& sPNR, const QString& sBART, const QString& sVonWo);
// Whether a reserved or crossmatched autologous unit is held for the patient; true when the
// question could not be answered (the error was shown).
bool CheckKonsAutho4Patient(const QString& sPNR, hemora::db::Database& db1);
// Product-type predicates on their own connection; a failure reaches the caller's error handling.
bool CheckBARTisAutho(const QString& sBART);
bool CheckBARTisAktiv(const QString& sBART);

}  // namespace Module8

namespace Module8 {

// ---- withdrawal of a blood-group result
// Deactivates the admission's blood-group request, writes a fresh one and queues the
// determination again (by settings: master blood group cleared, screening requested again).
// A reading refused against the master's group (keepMaster) never empties the stored group.
void reset_codeandbgr(const QString& Pnr, const QString& AUFNAHME, hemora::db::Database& db1, bool keepMaster = false);
// The raw cell readings of the admission's blood-group determination (its readings, re-entries,
// Kell and Rh-formula rows) set inactive with it; runs in the withdrawal's unit of work.
// The warning that units are already assigned, reserved or issued to the patient (any admission).
void warnHeldUnits(const QString& pnr, hemora::db::Database& db);
void retireDeterminationCells(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, bool rhFormulaOnly = false);

}  // namespace Module8

class QObject;

namespace Module8 {

// ---- blood-group plausibility
// Decides whether a blood-group reading may stand against the master data (first reading,
// codecount 0) or the first reading (second reading, codecount 1); records an agreeing first
// reading, and on a disagreement warns, logs to BLUTGRUPPE.LOG and withdraws the admission's result.
// The person's answers to a master "NB" (abo) or Rh "N" (sign) taking the reading's part.
struct BgrOverwrite {
    bool abo = false;
    bool sign = false;
};
// overwrite: where the confirmation follows on the findings page, the answers it takes along.
// cells: the reading's raw cell readings, filed in the unit of work that records the reading (a
// reading compared with a first one files none here: its confirmation takes them).
void bgr_pruefung(const QString& bgrtest, QString& bgrstamm1, const QString& bgr0, short code, short codecount,
                  const QString& AUFNAHME, const QString& Pnr, short& OK, const QString& efAnmerkung, QObject* stammform,
                  hemora::db::Database& db1, QString& eoz, const QString& sDWLang, const QString& sDWLangStamm,
                  short iRhPosNeg, short iRhPosNegstamm, BgrOverwrite* overwrite = nullptr,
                  const hemora::ReadingCells& cells = {});
// Tests: a hook run after the questions of a master "NB" or "N" were answered.
void setBgrPruefungPauseForTest(std::function<void()> pause);

}  // namespace Module8

namespace Module8 {

// ---- request bookkeeping when a unit leaves an assignment
// Deletes the unit's active assignments, with MEHRFACHKREUZEN only those of her admission.
void deleteAssignments(hemora::db::Database& db, const QString& bart, const QString& knr, const QString& pnr, const QString& aufnahme);
// Removes the assignments of issued units whose administration is still open.
void konszu_pruefung(hemora::db::Database& db1);
// After an issue: the unit's other assignments are dissolved; patients whose crossmatch of it was
// final get one more unit to provide.
void anforderung_check(const QString& bart, const QString& KNR, hemora::db::Database& db1);
// A request for a unit withdrawn or the unit taken back.
void anforderung_check_ruecknahme(const QString& KNR, const QString& bart, const QString& Pnr, const QString& AUFNAHME,
                                  hemora::db::Database& db1);

}  // namespace Module8

namespace Module8 {

// ---- stock and station consistency
// Gives every non-autologous stock unit that names a patient but no admission the patient's
// latest admission; opens the site database itself.
void Blutban1_check();
// Not instrumented: whether the admission's current ward is an external house.
bool IsStationExtern(const QString& pnr, const QString& aufnahme, hemora::db::Database& db);

}  // namespace Module8
