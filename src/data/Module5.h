// Module5: the table writers. One procedure per table: each completes the row it is given with its
// row key, who-entered code, time stamp and active flag, cuts texts to their column widths and runs
// its statements through Module2::DBExecute with bound values. A writer call that runs several
// statements runs them as one unit of work, so a failure leaves none of them behind. Failures go to
// the error desk under module "Module5"; the caller is not told.
#pragma once
#include "core/Db.h"
#include "data/BloodGroupCheck.h"
#include "data/PersonMatch.h"
#include "data/UnitGate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Module5 {

using hemora::db::Database;

// The settings the writers read are the site settings (core/Settings.h). The workstation's local
// DiaMed work-list database file is a setting of the workstation; empty means "DiaMed.mdb" in the
// workstation folder.
QString& diamedDatabaseFile();
// The file to open: the setting, or its default.
QString diamedDatabasePath();

// Master data of a patient as the assignment writer needs it.
struct PatstammInfo {
    QString Name, vorname, gebdat_gdat, gebdat_gebdat, GESCHLECHT, patbgr, SVNR, dvnr1, intpst;
};

// The lookups and services of neighbouring subsystems that the writers call. Each starts with a
// small version of its own here; the owning subsystem may put its procedure in instead.
struct Services {
    // Active master row of a patient; erfolglos 1 when there is none.
    std::function<void(const QString& Pnr, PatstammInfo& info, Database& db1, short& erfolglos)> get_patstamm_info;
    // Station of the patient's highest admission.
    std::function<QString(const QString& Pnr, const QString& AUFNAHME, Database& db1)> get_station;
    // Short code of the external house of a station (empty unless external houses are on).
    std::function<QString(const QString& station, Database& db1)> get_station_extern;
    // Day number printed for an admission.
    std::function<QString(const QString& Pnr, const QString& AUFNAHME, Database& db1)> get_patdat_tagesnummer;
    // Academic title of a patient by master row key.
    std::function<QString(const QString& intpst, Database& db1)> GET_TITEL;
    // Row key of an admission's data row.
    std::function<QString(const QString& Pnr, const QString& AUFNAHME, Database& db1)> get_intpd;
    // Antibody summary of a patient (summary text in and out, ak_gefunden out).
    std::function<void(QString& summary, short& ak_gefunden, const QString& Pnr, short screening, Database& db1)> get_ak_befund;
    // Books one billable service for an admission.
    std::function<void(const QString& Pnr, const QString& AUFNAHME, const QString& Kurzbez, long Anzahl, Database& db1)> Write_Leistung;
};
Services& services();

// Tests: the random source of the writers (nullptr restores the real one); the clock is the
// program's (core/Clock.h).
void setRandomForTest(std::function<double()> random);

// Patient master rows of the person the gate took, under its number alone. The group is one the
// stored-group gate let through for the person in the caller's unit of work; its rh and kell are
// the group's own as the gate decided them (Checked::masterRh), not `rhesus` and `kell`.
void write_to_patstamm(const person::Taken& who, const QString& zuname, const QString& vorname, const QString& Gdatd,
                       const QString& Gdats, const bloodgroup::Checked& bgr, const QString& rhesus, const QString& kell,
                       const QString& geschl, const QString& SVNR, QString& werein, QString& WannEin, short aktivflag,
                       Database& db1);
void write_to_patstamm_version(const person::Taken& who, const QString& zuname, const QString& vorname, const QString& Gdatd,
                               const QString& Gdats, const bloodgroup::Checked& bgr, const QString& rhesus, const QString& kell,
                               const QString& geschl, const QString& SVNR, QString& werein, QString& WannEin, short aktivflag,
                               Database& db1);
// After a new master version: the columns the master writers do not set (weak-D text, Rh mark, ...)
// carried over from the old version `old` into the active row; the group columns are never among them.
void carryOverMasterColumns(const QString& Pnr, const hemora::db::Recordset& old, Database& db1);
void write_to_prename(const QString& intpst, const QString& prename, Database& db1);
void write_to_titel(const QString& intpst, const QString& titel, Database& db1);

// Admission rows.
// Under the taken person's number and hospital case.
void write_to_Patdat(const person::Taken& who, const QString& aufnahme, const QString& Klasse, const QString& bestrahlt,
                     short eigenblut, QString& tagesnummer, const QString& optermin,
                     const QString& endValue, QString& hbValue, const QString& thromboValue, const QString& abdatumValue,
                     const QString& abzeitValue, const QString& akstatusValue, Database& db1);
// The admission key write_to_Patdat stored for exactly this patient number and admission in the
// unit of work open on db1 (this thread); null when that unit stored none.
QString writtenAdmissionKey(const Database& db1, const QString& Pnr, const QString& aufnahme);
void write_to_Pat_stat(const QString& Pnr, const QString& aufnahme, const QString& stat, Database& db1);
void write_to_patkr_a(const QString& Pnr, const QString& aufnahme, short kanz, short k_rest, const QString& kellog,
                      const QString& bart, const QString& bgrmuster, short autosearch, short antigen_konserven, Database& db1);
void write_to_Patbgr_a(const QString& Pnr, const QString& aufnahme, Database& db1);

// Blood-group order queue and work lists.
void write_to_patein(const QString& Pnr, const QString& aufnahme, const QString& n_name, const QString& n_vorname,
                     const QString& n_gebdat, const QString& bgr, const QString& n_geschl, const QString& n_svnr,
                     const QString& n_mac, const QString& n_lic, short& n_lfdnr, Database& db1);
void write_to_bgr_az(const QString& Pnr, const QString& aufnahme, const QString& nname, const QString& vorname,
                     const QString& gebdat, short i, const QString& anm1, const QString& anm2, const QString& u1,
                     const QString& station, const QString& KONTO, const QString& tagesnumme, Database& db1);
void write_to_bgr_arbeitsplatzliste(const QString& Pnr, const QString& aufnahme, const QString& nname,
                                    const QString& vorname, const QString& gebdat, QString& tagesnumme,
                                    const QString& DiaMednr, Database& db1);

// Admission side rows.
void write_to_anaerg(const QString& Pnr, const QString& aufnahme, const QString& anashort, const QString& ananr,
                     short muss, const QString& unit, Database& db1);
void write_to_anf_pers(const QString& Pnr, const QString& aufnahme, const QString& anf_pers, Database& db1);
void write_to_abn_pers(const QString& Pnr, const QString& aufnahme, const QString& anf_pers, Database& db1);
void write_to_diagnose(const QString& Pnr, const QString& aufnahme, const QString& Diagnose, Database& db1);
void write_to_anmerkung(const QString& Pnr, const QString& aufnahme, const QString& anm, const QString& Tabelle,
                        Database& db1);

// Print-job and scratch tables.
void write_to_befuakan(const QString& Aufnahme, const QString& art, QString& Inhalt, const QString& Anm,
                       QString& datum_an, const QString& jobnr, short zeilennr, Database& db1);
void delete_tabelle(const QString& TabName, Database& db1);
void delete_tabelle_select(const QString& TabName, Database& db1);
void delete_tabelle_select_datum(const QString& TabName, Database& db1);

// Serology test requests.
// The admission's antibody differentiation. A request typed for the patient says one standing
// already ("… neu auf!"); the follow-up of a positive screening (followUp) takes it as done and
// answers Found, its caller saying "Antikörperdifferenzierung bereits angefordert".
enum class AkRequest { Written, Found, Refused };
AkRequest ak_anforderung(const QString& Pnr, const QString& aufnahme, short verdacht, Database& db1, bool followUp = false);
// The note a follow-up adds to its store's line when the request stood already.
inline QString akRequestStandsText() { return QStringLiteral("Antikörperdifferenzierung bereits angefordert"); }
void write_to_ak_befun(const QString& Pnr, const QString& aufnahme, short verdacht, Database& db1);
void write_to_ak_anm(const QString& Pnr, const QString& aufnahme, const QString& ia, const QString& anm, Database& db1);
void write_to_ak_scree_anf(const QString& Pnr, const QString& aufnahme, Database& db1);
void write_to_ak_scree_erg(const QString& Pnr, const QString& aufnahme, const QString& sc_erg, Database& db1);
void write_to_coombs_anf(const QString& Pnr, const QString& aufnahme, const QString& Tabelle, Database& db1);
void write_to_thrombo_anf(const QString& Pnr, const QString& aufnahme, Database& db1);
void write_to_HEPA_anf(const QString& Pnr, const QString& aufnahme, Database& db1);

// DiaMed gel-card results.
void write_to_diaerg(const QString& Pnr, const QString& aufnahme, const QString& zuname, const QString& vorname,
                     const QString& geschlecht, const QString& gebdat, const QString& erg1, const QString& erg2,
                     const QString& erg3, const QString& erg4, const QString& erg5, const QString& erg6,
                     const QString& erg, const QString& kartennr, const QString& kartenbez, const QString& kartenchb,
                     const QString& KartenKontrNr, const QString& KartenKontrNr1, const QString& KartenInfo2,
                     const QString& KartenInfo3, const QString& KartenInfo4, const QString& KartenInfo5,
                     const QString& lesedatum, const QString& user, const QString& auswertedatum, Database& db1);

// Autologous donation rows.
void write_to_eigblut(const QString& Pnr, const QString& sbart, const QString& sknr, short anf, const QString& aufnahme,
                      Database& db1);
void write_to_eigspend(const QString& Pnr, const QString& abnahmed, const QString& sknr, short menge,
                       const QString& aufnahme, const QString& zeit, short geschwind, short zwfall,
                       const QString& abperson, short mengeery, short mengeplasma, Database& db1);
void write_to_eigzw(const QString& Pnr, const QString& aufnahme, const QString& zwfalltxt, Database& db1);

// Unit assignment rows.
// A ready assignment (BER, BEE) is written only with the issue gate's permit for the unit.
// `anfbart` is the product of the request the unit was chosen for (requests::served counts on it).
void write_to_konszu(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR, QString& stat,
                     const QString& abldat, const QString& konsbgr, const QString& anfbart, Database& db1,
                     const unitgate::Permit* permit = nullptr);
void write_to_konszu_all(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR,
                         const QString& anfbart, Database& db1, const unitgate::Permit* permit);

// Crossmatch results, remarks and findings.
void write_to_kr_anal(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                      const QString& krtesterg, Database& db1);
void write_to_kt_bef_a(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                       const QString& Anmerkung, const QString& strnr, Database& db1);
// The finding row a crossmatch's write left: its key and verdict where it inserted the row (then
// with every column of datastr, the patient's group included); an existing row it rewrote is not
// read back here.
struct CrossmatchFindingWritten {
    bool inserted = false;
    QString key, verdict;
};
// datastr is indexed from 1 (element 0 unused); it must hold at least 20 elements.
void kt_db_bef_write(std::vector<QString>& datastr, short& pvis, short& kanz_val, Database& db1,
                     CrossmatchFindingWritten* written = nullptr);

// Raw reaction readings.
void write_to_rohdata(QString& introhdata, const QString& Pnr, const QString& aufnahme, const QString& bereich,
                      const QString& Bestimmung, const QString& gruppe, const QString& art, const QString& ergebnis,
                      Database& db1);
void write_detail_krtest(QString& Pnr, QString& aufnahme, const QStringList& T_Erg, const QStringList& T_Eig,
                         const QStringList& art, const QStringList& T_Col, const QString& l7, Database& db1);

// Crossmatch statistics and stock alarms.
void write_to_krtest(const QString& JJMM, short vertr, short unvertr, short ohnekr, short ohnebef, const QString& station,
                     Database& db1);
// A stock alarm as its row stores it (texts trimmed, the patient's names as one).
struct KalarmRow {
    QString name, gebdat, patbgr, patbart;
    short konsanz = 0;
    QString konsbart, konsbgr, station, pnr, bartbez;
};
KalarmRow kalarm_row(const QString& name1, const QString& vorname1, const QString& gdat, const QString& bgr1,
                     const QString& bart, short kons, const QString& kbart, const QString& sbgr, const QString& station,
                     const QString& Pnr, const QString& bartbez);
// This workstation's alarms become `alarms`, in one unit of work: a row standing as one of them
// stays as it is (a check that finds the same shortfalls writes nothing), the others go, the
// missing are written.
void keep_kalarm(const std::vector<KalarmRow>& alarms, Database& db1);
void write_to_kalarm(const QString& name1, const QString& vorname1, const QString& gdat, const QString& bgr1,
                     const QString& bart, short kons, const QString& kbart, const QString& sbgr, const QString& station,
                     const QString& Pnr, const QString& bartbez, Database& db1);

// Unit work rows for antigen typing and printing.
void write_to_ak4kons(const QString& Pnr, const QString& AUFNAHME, const QString& bart, const QString& BGR,
                      const QString& KNR, const QString& stat, const QString& Name, const QString& vorname,
                      const QString& abldat, const QString& Geschlecht, const QString& gebdat, const QString& konsbgr,
                      Database& db1);
void write_to_k_az_tmp(const QString& KNR, const QString& Pnr, const QString& aufnahme, const QString& bart,
                       const QString& standort, const QString& bgr, const QString& abldat, Database& db1);
void write_to_kon_temp(const QString& KNR, const QString& stat, const QString& bgr, const QString& bart,
                       const QString& abldatum, const QString& Pnr, const QString& aufnahme, Database& db1);

// Issue list rebuild.
void write_to_blutaust(short& doppelt, Database& db1);
// The whole rebuild in the caller's unit of work: the prepared units' repair first, then the list
// (written again once when the first pass found a unit twice).
void rebuild_issue_list(Database& db1);

// Sub-depot issue rows.
void write_to_subdepot(const QString& Pnr, const QString& AUFNAHME, const QString& KNR, const QString& bart,
                       const QString& sName, const QString& sVorname, const QString& sGDat, const QString& sGeschlecht,
                       const QString& sSubdepot, const QString& sUebernommen, Database& db1);

// What a returned unit's new movement keeps of its closed one: the alarm (dd.MM.yyyy, yyyy.MM.dd)
// and its mark of a crossmatch made elsewhere ("FK"; only under the unit gate's return grant).
struct CarriedMovement {
    QString aladatum, aladat, status;
};
// Unit movements and returns; `carried` is written with the new one.
void write_to_konsbew(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart, short krtest,
                      const QString& was, short fk, Database& db1, const std::optional<CarriedMovement>& carried = std::nullopt);
// The admission's movement of the unit, written only when it has no current one. Inside the caller's
// unit of work: the unit's stock row is locked first and the movement read after it, so two
// workstations never both write one (the issue marks every current movement). Whether it wrote.
// `stockRowLocked`: the caller's unit read the stock row under lock already, as its first step.
bool write_to_konsbew_once(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart, short krtest,
                           const QString& was, short fk, Database& db1, bool stockRowLocked = false);
void write_to_retour(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR,
                     const QString& aus_stat, Database& db1);
void wannaus_bei_Konserven(const QString& KNR, const QString& BART, Database& db1);

// Transfusion rows and monthly statistics.
void write_to_verabreicht(const QString& KNR, const QString& bart, const QString& aufnahme, const QString& Pnr,
                          const QString& verdat, const QString& vertime, const QString& verend, const QString& indikation,
                          const QString& arzt, short komplika, short st_verni, const QString& abdat,
                          const QString& abkuerzung, const QString& BSTPAT, const QString& BSTKONS, const QString& BSTCHB,
                          const QString& MENGE_VERNICHTET, const QString& BEGRUENDUNG_VERNICHTET,
                          const QString& TRANSPORT, short notfall, Database& db1);
void write_to_verabreicht_anm(const QString& KNR, const QString& bart, const QString& aufnahme, const QString& Pnr,
                              const QString& anm, Database& db1);
void write_to_verab_verni(const QString& tbl, const QString& JJMM, const QString& bart, const QString& bgr,
                          const QString& stat, Database& db1);

// Unit archive, history and remarks.
void write_to_ban1old(const QString& KNR, const QString& bgr, const QString& rh, const QString& kell,
                      const QString& bart, const QString& stat, const QString& abldatum, const QString& abldat,
                      const QString& Pnr, const QString& aufnahme, const QString& npnr, const QString& standort,
                      short werein, const QString& WannEin, short aktiv, short druck, Database& db1,
                      const QString& lieferschein_nr, const QString& wannein_ls, const QString& instnr,
                      const QString& BARTCODE, const QString& TTKONTROLLE, const QString& SAPMATERIALNR);
void write_to_kons_gesamt_info(const QString& KNR, const QString& BGR, const QString& rh, const QString& kell,
                               const QString& bart, const QString& stat, const QString& abldatum, const QString& abldat,
                               const QString& Pnr, const QString& Aufnahme, const QString& kr_anal_pnr,
                               const QString& kr_anal_aufnahme, const QString& kr_anal_kr_ok,
                               const QString& kr_anal_anadat, const QString& kr_anal_anadatum,
                               const QString& blutaust_opdatum, Database& db1);
void write_to_kons_anmerkung(const QString& anmerkung, const QString& intb1old, Database& db1);
void delete_kons_anmerkung(const QString& intb1old, Database& db1);

// Delivery receipt rows.
void write_to_konsein(const QString& KNR, const QString& bgr, const QString& ablda, const QString& prod2,
                      const QString& lsnr, const QString& lsfilenr, const QString& prod1, const QString& bart,
                      const QString& bezeichnun, const QString& posnr, const QString& prod6, Database& db1);
void write_to_liefer_eingang(QString& ls_nr, QString& transport_nr, QString& wannein, QString& instnr,
                             QString& tt_filepath, QString& txt_anmerkung, Database& db1);

// Supplier orders.
void write_to_besterf(const QString& bgr, const QString& rh, const QString& kell, const QString& konsbart,
                      const QString& bartcode, short menge, short dringl, const QString& sollterm, Database& db1);
void write_to_bestinst(const QString& bart, Database& db1);
void write_to_b_header(short bnr, const QString& instnr, const QString& status, short gesendet, Database& db1);
void write_to_b_pos(short bnr, short posnr, const QString& bgr, const QString& bart, const QString& bartcode,
                    const QString& rhform, const QString& kell, short anz, short erhalten, const QString& dringl,
                    const QString& status, Database& db1);
void write_to_konsbest(const QString& bgrukell, const QString& bart, short bestand, const QString& bartcode,
                       Database& db1);
void write_to_edidatei(short nr, const QString& art, const QString& datei, short gesendet, short quit, Database& db1);

// Reagent batches.
// The running number of a new produkt row: the greatest plus 1, or the number of rows plus 1 when
// that is not greater. Only inside a unit of work, which it holds the table's lock for.
long produkt_neue_lfdnr(Database& db1);
void write_produkt_ein(const QString& hst, const QString& pbez, const QString& chb, const QString& hdat,
                       const QString& adat, const QString& menge, const QString& gruppe, const QString& print4dayly,
                       Database& db1);

// Findings outbox.
void write_to_pat_befund(const QString& kisnr, const QString& patbgr, const QString& station, long konto,
                         const QString& Pnr, const QString& aufnahme, const QString& name, const QString& prename,
                         const QString& vorname, const QString& gebdat, const QString& geschlecht, const QString& bart,
                         const QString& konsbgr, const QString& KNR, const QString& status, const QString& abldat,
                         const QString& befund, Database& db1);

}  // namespace Module5
