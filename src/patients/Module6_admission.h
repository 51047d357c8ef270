// Module6, admission part: the admission queue and work list, the screen reset, the patient search
// statement, the ward preselection and the emergency blood-group entry. Every routine works on the
// open admission screen through its interface (error 91 when it is not open).
#pragma once
#include "core/Db.h"

#include <QString>
#include <QVariantList>

namespace hemora {
class IAdmissionScreen;
}

namespace Module6 {

using hemora::db::Database;

// Not instrumented: the availability of "Eigenblutspende" and "Infektiös" by E_BLUT_SPENDE and
// LINDGAU_EIGENBLUT (the latter only with a hospital-system number in tkisnr3).
void applyAutologousVisibility(hemora::IAdmissionScreen& s);
// The other autologous mode alone: both boxes shown and enabled, "Eigenblutspende" only with a
// hospital-system number in tkisnr3.
void applyLindgauAutologous(hemora::IAdmissionScreen& s);

// ---- queue, work list, reset
void patein_refresh(Database& db1);
void reset_patein(Database& db1);
// anzahl 0: every waiting admission.
void arbeitsliste(short& anzahl, Database& db1);

// ---- clearing the patient part
void reset_patientendaten();
void ClearSAPOrderIDS();

// ---- search
// The search statement on "PATEIN" or "PATSTAMM" (any other table is refused), with one bound value
// per criterion given, in the order surname, first name, patient number, birth date, SVNR.
// `columns` is the statement's select list, a fixed text of the caller's ("*": every column).
void pat_such_string(QString& sqlstmt, QVariantList& params, const QString& Tabelle, const QString& nname,
                     const QString& vorname, const QString& Pnr, const QString& gdat, const QString& svnr,
                     QLatin1StringView columns = QLatin1StringView("*"));
// Fills SSDataGrid1 with the rows of a read statement.
void pateinneu_ssdbgrid1_fill(const QString& sqlstmt, const QVariantList& params, Database& db1);

// ---- new admission
// woher "STD": from the search fields; anything else: from the hospital-system panel. Draws the
// patient number at once; without one, "&Weiter" stays disabled and the screen is left as it is.
void CNeuaufnahme_sub_Click(const QString& woher, QString& bgr, Database& db1);

// ---- further admission
// A further admission of the patient marked in PatDat (vonwo "STD") or in SSDataGrid1 ("KIS").
void mehrfachaufnahme(const QString& vonwo, QString& bgr, Database& db1);
// The admission number after `aufnahme` ("0009" -> "0010"; a text without a leading number counts as
// 0); raises an overflow past "9999".
QString nextAdmissionNumber(const QString& aufnahme);
// The patient's admission number with the highest leading number among all patdat rows, active or
// not; a null text when the patient has none.
QString highestAdmission(const QString& pnr, Database& db1);

// ---- ward preselection
void make_station(Database& db1);

// ---- emergency blood-group entry
void akut_tab2(const QString& aufn, QString& bgr);
void reset_bgr_eingabe();
// Not instrumented: the serum counter-check card shown (AKUT_SGP 1) with the site's layout and the
// title "Serum-GP", else hidden.
void showSerumCheck(hemora::IAdmissionScreen& s);

// The leading whole number of a text with its sign, as VB's Val reads a count: " -2" is -2, "x" 0.
long countOf(const QString& text);

}  // namespace Module6
