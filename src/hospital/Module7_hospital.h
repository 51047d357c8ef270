// Module7, hospital-system part: the connection list lookup, the reconciliation of a hospital-system
// patient with the patient master, and the master changes with history.
#pragma once
#include "core/Db.h"
#include "data/PersonMatch.h"

#include <QString>

namespace Module7 {

using hemora::db::Database;

// The connection data of one hospital and kind ('P', 'W', 'L'); without an active row every output
// keeps the caller's value, protocol also when the row's is empty (NULL).
void get_kh_landxrb(const QString& khname, QString& khnr, QString& dsn, QString& Database, QString& uid, QString& pwd,
                    QString& protocol, const QString& hmr_duko, hemora::db::Database& db1);

// Reconciles the hospital-system patient on the admission screen's panel with the patient master,
// lists the matches in SSDataGrid1 and sets the panel's buttons. i_OK: the reconciliation code.
void set_grid(short& i_OK, Database& db1);

// One hospital value taken into the master after the user agreed (i_Art 1 LIC ... 6 sex).
// Only the taken row is changed, and not when it carries another hospital number meanwhile.
void Patientenstamm_Aendern(const QString& s_Message, short i_Art, const QString& s_Wert, const person::Taken& who,
                            bool& bEditYes, const QString& sWertLokal, Database& db1);
// The hospital's Rh formula and Kell onto the taken row's master with history, without a question:
// the hospital's group sBGR is compared with the master's under its lock and only the parts the
// master lacks are added to its ABO and sign; a stored part unlike `shown` (the master's text as the
// list showed it; null: none shown) or the hospital's refuses. The group written; null when refused
// or not written.
QString Patientenstamm_Aendern4BGR(const person::Taken& who, const QString& sBGR, const QString& sRHFO, const QString& sKELL,
                                   const QString& shown, Database& db1);
// The withdrawal's emptying of group, formula and Kell, with history.
void Patientenstamm_Leeren4BGR(const QString& sPNR, Database& db1);

// The row key of an admission's patdat row, or a new one (patient, admission, date, time).
void get_intpd(const QString& Pnr, const QString& AUFNAHME, QString& intpd, Database& db1);

// The case lookups in InPat: they fill the admission screen's hospital panel and reconcile.
void get_from_SAP(const QString& ambk, const QString& az, Database& db1);
void get_from_HL7(const QString& ambk, const QString& az, Database& db1);
// The check of a new case number against InPat: false when the user declines a difference.
bool GetPatinfo4AZ(const QString& sAZ, const QString& sNAME, const QString& sVORNAME, const QString& sGEBDAT,
                   const QString& sGeschl, const QString& sSVNR, Database& db1);
// The trim function of DB_TRIM as it may enter a statement: "", "LTRIM", "RTRIM" or "TRIM".
QString dbTrimFunction();
// A PCS statement with its values written in (texts quoted), for the connection log, the trace and
// the error file; never run.
QString pcsStatementText(const QString& sql, const hemora::db::Params& params);

// The case lookups in the PCS database (unqualified tables / tables of the owner pub).
void get_from_pcs(const QString& fz, Database& db1);
void get_from_pcs_merant(const QString& fz, Database& db1);
// The next patient identifier of a PCS history value: the last 8 characters of the trimmed value.
QString pcsHistorySuccessor(const QString& histLog);
// A PCS birth date as shown: a two-digit year gets the century that keeps the date from lying
// after this year; other forms stay as they are (trimmed).
QString pcsBirthDate(const QString& gebdat);

// The case lookups in the regional patient-administration view pat_view (read through db1) and in
// the systema tables (over ODBCCONN). errcontrol: the missing key values of the case found.
void get_from_duko_land_xrb(const QString& ambk, const QString& az, const QString& khname, Database& db1);
void get_from_systema(const QString& ambk, const QString& az, short& errcontrol);
// The century of a case number: 20 for ten characters after trimming, else 19.
int caseCentury(const QString& az);
// A systema birth date as shown: cut to ten characters; year first ("-" or "." as its fifth
// character) turned into dd.mm.yyyy; any other form unchanged.
QString systemaBirthDate(const QString& gebdat);

// Fills the hospital-system slots of the lookup services (once, at start-up).
void installHospitalServices();

}  // namespace Module7
