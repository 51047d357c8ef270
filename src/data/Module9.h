// Unit status transitions and the shared update routines: issue, take-back and renewed
// crossmatch, assignment repair, archiving (Module9); the unit, movement, report and patient row
// updates and the recomputation of a unit's owner (DB_UPDATE); the reaction detail rows, lab
// values, received units and delivery-note lines (Write_spec_for_hemora).
//
// Every routine takes the caller's open database last, runs its statements through
// Module2::DBExecute with bound values and reports failures to the error desk. Where a routine
// changes several rows that must agree (a unit's status, movements, assignment and history), those
// statements run as one unit of work: a failure inside leaves none of them behind.
#pragma once
#include "core/Db.h"
#include "data/BloodGroupCheck.h"
#include "data/KonsStat.h"
#include "data/ReactionRowReader.h"
#include "data/UnitGate.h"
#include "data/UnitLabel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hemora {
class Released;
// Name of the person taking units over, typed on the issue screen.
inline QString gIssueTakenOverBy;
}  // namespace hemora

namespace Module9 {

using hemora::db::Database;

// The services of higher subsystems these routines call (report engine, SAP) and the request
// checks. The owning subsystem puts its procedure in at start-up; a print service left empty
// prints nothing. The request checks start as Module8's.
// A unit's SAP goods receipt as decided before the receipt's unit of work, with the unit's
// bookings it rested on: read again under the unit's lock, a change undoes the receipt.
struct ReceiptBooking {
    QString rested;                                // the unit's active bookings when planned
    std::function<QString(Database&)> restedNow;   // the same, read again
    std::function<void(Database&)> write;          // its rows; empty when nothing is booked
};

struct StatusServices {
    // The unit's accompanying note.
    std::function<void(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                       const QString& ergebnis, short fk, Database& db1)>
        konsbegleitschein_bar;
    // Receipt labels of products without individual numbers, and the unit label.
    std::function<void(const QString& sbart, const QString& sknr, const QString& sLfdNr, const QString& sabldat,
                       const QString& hersteller)>
        APO_EINGANG_ETIKETTE, KNO_EINGANG_ETIKETTE;
    std::function<void(const QString& KNR, const QString& bart, const QString& bgr, const QString& abldat)>
        kons_ein_etikette;
    // SAP goods-receipt booking of one unit, planned before the receipt's unit of work: its
    // question and messages come at the call.
    std::function<ReceiptBooking(const QString& bart, const QString& knr, const QString& ls_wannein, const QString& ls_nr,
                                 const QString& instnr, const QString& abldat, const QString& bgr, const QString& barttyp,
                                 const QString& bartcode, Database& db1)>
        SAPMATBuchung4KonsEingang;
    // Releases a unit's remaining assignments once it left the stock for one patient.
    std::function<void(const QString& bart, const QString& KNR, Database& db1)> anforderung_check;
    // Takes a unit back from an admission's request and gives it its owner.
    std::function<void(const QString& KNR, const QString& bart, const QString& Pnr, const QString& AUFNAHME,
                       Database& db1)>
        anforderung_check_ruecknahme;
};
StatusServices& statusServices();
// Puts this subsystem's routines into the lookup services the request checks call; the program
// runs it once at start-up.
void installStatusServices();

// ---- issue, take-back, renewed crossmatch
// What the caller read of the unit under lock in the unit of work the issue runs in, for the
// patient's admission: the transition takes its list and ready checks from that read.
struct LockedIssueUnit {
    bool listed = false;  // the unit's list row for the patient and admission
    QString statusMark;   // the stock row's status mark; the row was read ready
};
// Issues the unit with the gate's permit (an issue, or a re-issue where an open issue stands).
void statusänderung(QString& Pnr, QString& aufnahme, QString& KNR, QString& bart, short notfallausgabe, Database& db1,
                    const LockedIssueUnit* locked, const unitgate::Permit* permit);
void statusänderung_ruecknahme(QString& Pnr, QString& aufnahme, QString& KNR, QString& bart, Database& db1);
void statusänderung_erneute_kreuzprobe(QString& Pnr, QString& AUFNAHME, QString& KNR, QString& bart, Database& db1);

// ---- assignment repair and archiving
void update_konszu(Database& db1);
void edit_blutban1_to_ban1old(Database& db1);

// ---- result, request and patient edits
// True when the master holds the composed group afterwards (written now or already equal).
// The group is one the gate checked in the caller's unit of work.
bool edit_patstamm_bgr(const bloodgroup::Checked& bgr, short& wedit, Database& db1);
// Tabelle is one of the fixed request and result tables; any other name is refused (error 51).
void edit_reset_ANF(const QString& Pnr, const QString& aufnahme, const QString& Tabelle, Database& db1);
// Only the admission's open screening row takes the result: true when one did. False when none did
// (resulted or withdrawn on another workstation meanwhile; the caller tells the user with
// screeningNotStoredText and files and counts nothing) and after a failure the handler reported.
// `filed` takes the keys (INTAks) of the rows that took it, for their validation.
bool edit_to_ak_scree_erg(const QString& Pnr, const QString& aufnahme, const QString& sc_erg, Database& db1, QStringList* filed = nullptr);
QString screeningNotStoredText(const QString& Pnr, const QString& aufnahme, const QString& test = QStringLiteral("AK-Screening"));
// Returns how many open request rows took the result (0: stored nothing, the commit ends there).
int edit_to_coombs_erg(const QString& Pnr, const QString& aufnahme, QString& Tabelle, const QString& sc_erg,
                        const QString& rhform, Database& db1);
void delete_blutaust(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme, Database& db1);
// A unit issued to one patient is taken from every other patient it was listed or assigned for: each
// such patient's request gets the unit back once, and the assignment rows go unless kept for a re-test.
void releaseOtherPatients(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, Database& db1);
void delete_konszu_select(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                          Database& db1);

// The tables edit_reset_ANF and edit_to_coombs_erg accept.
bool isRequestTable(const QString& Tabelle);

}  // namespace Module9

namespace DB_UPDATE {

using hemora::db::Database;

// ---- unit, assignment and movement rows
// An issued, ready or administered state is written only with the issue gate's permit for the unit.
void update_blutban1(short druck, const QString& stat, const QString& knr_s, const QString& bart_s,
                     const QString& pnr_s, const QString& aufnahme_s, Database& db1, const unitgate::Permit* permit = nullptr);
void Update_Blutban1_STAT_BY_KNR_BART(const QString& status, const QString& KNR, const QString& BART, Database& db1,
                                      const unitgate::Permit* permit = nullptr);
// The verdict's write of state, owner and next owner (a unit becoming free loses its FK mark).
void Update_Blutban1_STAT_OWNER(const QString& stat, const QString& pnr, const QString& aufnahme, const QString& npnr,
                                const QString& KNR, const QString& BART, Database& db1, const unitgate::Permit* permit = nullptr);
// A unit leaving the stock (destroyed, returned, forwarded): its state, next owner and history key.
void Update_Blutban1_Leaving(const QString& stat, const QString& npnr, const QString& naufn, const QString& intb1old,
                             const QString& KNR, const QString& BART, Database& db1, const unitgate::Permit* permit = nullptr);
// The unit's state and admission, its owner kept (an autologous unit bound to or back from an admission).
void Update_Blutban1_STAT_AUFNAHME(const QString& stat, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1,
                                   const unitgate::Permit* permit = nullptr);
// A reservation of this admission ended: the unit free again. The rows changed.
int Free_Blutban1_Reserved(const QString& pnr, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1);
// History rows back into the stock whole, their state as the history kept it (a guarded one only under
// the ReIssue permit asked first); the caller changes the
// state afterwards through the writers above.
void Insert_Blutban1_Rows(const QStringList& columns, const std::vector<QVariantList>& rows, Database& db1,
                          const unitgate::Permit* permit);
// An assignment's state (BER, BEE only with the gate's permit).
void Update_Konszu_STAT(const QString& stat, const QString& KNR, const QString& BART, const QString& pnr, const QString& aufnahme,
                        Database& db1, const unitgate::Permit* permit = nullptr);
// A reservation of this admission ended ("END"). The rows changed.
int End_Konszu_Reserved(const QString& pnr, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1);
void Update_Blutban1_druck0_BY_KNR_BART(const QString& KNR, const QString& BART, Database& db1);
// The units (knr, bart) a screen put on the work sheet itself, marked printed while still pending,
// by the release step of the sheet's print.
void Update_Blutban1_Druck1_BY_Keys(const hemora::Released& r, const std::vector<std::pair<QString, QString>>& units, Database& db1);
void UPDATE_KONSZU_AKTIV0_BY_KNR_BART(const QString& KNR, const QString& BART, Database& db1);
void Update_KONSBEW_AlaDat_BY_PNR_AUFNAHME_ETC(const QString& ALADATUM, const QString& ALADAT, const QString& Pnr,
                                              const QString& AUFNAHME, const QString& KNR, const QString& BART,
                                              short ETC, Database& db1);
void Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(const QString& AUSDATUM, const QString& AUSDAT, const QString& Pnr,
                                              const QString& AUFNAHME, const QString& KNR, const QString& BART,
                                              const QString& IntkrAnal, Database& db1);

// ---- owner and status of a unit that left its patient
void Update_Blutban1_reset_PNR_AUFNAHME_STATUS(const QString& KNR, const QString& BART, Database& db1);

// ---- unit history report
void update_kons_anal_to_kons_gesamt_info(const QString& Pnr, const QString& Aufnahme, const QString& KNR,
                                          const QString& bart, const QString& kr_ok, const QString& anadat,
                                          const QString& anadatum, Database& db1);
void update_blutaust_to_kons_gesamt_info(const QString& pnr, const QString& aufnahme, const QString& knr,
                                         const QString& bart, const QString& blutaust_opdatum, Database& db1);
void update_patstamm_to_kons_gesamt_info(const QString& int_gesamtinfo, const QString& name, const QString& vorname,
                                         const QString& patbgr, const QString& dvnr1, const QString& svnr,
                                         const QString& geschlecht, const QString& gdat, Database& db1);
void update_pat_stat_to_kons_gesamt_info(const QString& int_kons, const QString& station, Database& db1);
void update_konto_to_kons_gesamt_info(const QString& int_kons, const QString& station, const QString& konto,
                                      Database& db1);

// ---- patient and request rows
// Only the admission's current request row of the product bart is changed.
void update_patkr_a(short kanz, short k_rest, const QString& Pnr, const QString& aufnahme, const QString& bart,
                    Database& db1);
void update_patstamm_aktiv(const QString& sPNR, const QString& sVonWo, Database& db1);
void UPDATE_PATBGR_A_SETDRUCK1_BY_PNRAUFNAHME(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, Database& db1);
// Not instrumented: a failure reaches the caller.
void UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME(const QString& Pnr, const QString& AUFNAHME, Database& Db1);

}  // namespace DB_UPDATE

namespace Write_spec_for_hemora {

using hemora::db::Database;

// ---- reaction detail rows
void write_detail(const QString& Pnr, const QString& aufnahme, const QString& bereich, const QString& test,
                  const QString& Bestimmung, short anzahl, const hemora::ReactionRowReader& Detail, Database& db1);

// What the Coombs writers read of the Coombs screen.
struct CoombsFields {
    QStringList T_Erg = QStringList(2);    // 0, 1
    QStringList T_ID = QStringList(24);    // 0..23
    QStringList T_ROE = QStringList(6);    // 0..5
    QStringList L_MonoC = {QStringLiteral("IgG"), QStringLiteral("IgA"), QStringLiteral("IgM"),
                           QStringLiteral("C3c"), QStringLiteral("C3d"), QStringLiteral("Ctrl")};
    const hemora::ReactionRowReader* vlxICTSGP = nullptr;  // positions 0..3
};
void write_detail_KT_COOMBS(const QString& Pnr, const QString& aufnahme, const QString& test, const QString& Endergebnis,
                            const CoombsFields& frmCoomb, Database& db1);
void write_mcmbs(const QString& Bestimmung, const QString& kurzbez, short anzahl, const QString& Pnr,
                 const QString& Aufnahme, const QString& test, const CoombsFields& frmCoomb, Database& db1);

// ---- lab values of an admission
void write_to_RB_Daten(const QString& Pnr, const QString& AUFNAHME, const QString& Analyse, const QString& Wert,
                       Database& db1);

// ---- received units
// One row of the receipt list, cells by caption (matched without regard to case).
struct KonsEinRow {
    QStringList captions;
    QStringList cells;
    // What the stock takes of the unit: its number, product, group and expiry. A row without one
    // is not stored.
    std::optional<unitlabel::Reading> reading = {};
    QString cell(const QString& caption) const;
};
// What a receipt did with each unit it was given: a line closes and a unit counts only for what
// the stock holds after it.
struct ReceiptOutcome {
    std::vector<std::pair<QString, QString>> kept;  // knr, bart: stored now or found in stock already
    qsizetype stored = 0;                           // units stored now
    QStringList notStored;                          // every other unit, named with its reason
};
// The whole receipt, not inside an open unit of work of db1: each unit's SAP goods receipt planned
// first (its question asked then), the units and `alsoStore` (the caller's rows of the same
// receipt) in one unit of work, then the messages, log lines and prints of the units stored.
// True when the receipt was stored; a unit whose SAP bookings changed meanwhile undoes it.
bool sel_kons_to_write(const QString& ls_wannein, const QString& ls_nr, short& Kons_vorhanden,
                       const QString& sTTKontrolle, const std::vector<KonsEinRow>& grdGrid1, Database& db1,
                       ReceiptOutcome* outcome = nullptr, const std::function<void()>& alsoStore = {});
// What storing one unit did, said once the receipt's unit of work has ended.
struct ReceivedUnit {
    QString key;             // the stored row id; "" when not stored
    bool duplicate = false;  // active in stock already
    QString refusal;         // the unit gate's message for an autologous unit
    short anf = 0;           // 1: bound to its donor's request
    QString aufnahme;        // that request's admission
};
// Stores one unit inside the receipt's unit of work: number, product, group and expiry from its
// reading alone, under the label gate's grant for that unit.
ReceivedUnit f_write_to_kons(const unitlabel::Reading& reading, const QString& sort, const QString& eblutpnr, const QString& hersteller,
                             const QString& ls_wannein, const QString& ls_nr, const QString& sBartTyp, short iSuchlaenge,
                             short iLfdNr, const QString& sBartcode, const QString& sTTKontrolle, const QString& sSAPMATNR,
                             Database& db1);

// ---- delivery-note lines
void write_to_Lieferschein(const QString& s_LSNR, const QString& s_KNR, const QString& s_Bart, const QString& s_Person,
                           const QString& s_Transportmittel, const QString& s_Transport_nr, const QString& s_PNR,
                           const QString& s_Aufnahme, const QString& s_TempTale_nr, Database& db1);

}  // namespace Write_spec_for_hemora

namespace Write_spec_for_hemora {

// Draws the next delivery-note number and writes the note's first line in one unit of work (on a
// server with liefer_daten locked), so two workstations never get the same number. s_LSNR receives
// the number; it is empty when nothing was written.
void write_to_Lieferschein_neu(QString& s_LSNR, const QString& s_KNR, const QString& s_Bart, const QString& s_Person,
                               const QString& s_Transportmittel, const QString& s_Transport_nr, const QString& s_PNR,
                               const QString& s_Aufnahme, const QString& s_TempTale_nr, Database& db1);

}  // namespace Write_spec_for_hemora
