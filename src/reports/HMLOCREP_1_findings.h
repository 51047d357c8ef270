// The blood-group card, the antibody-screening finding and the heparin and platelet-function
// findings of the report module.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace HMLOCREP_1 {

using hemora::db::Database;

// ---- blood-group card

// Fills "BGRAUSWEIS.RPT" with the ten parts as the caller gives them and shows it in the report
// viewer; with REPORT_COPY set it is also stored as PDF under bgrausweisFileName.
void bgrausweis_druck(const hemora::Released& r, const QString& NAME, const QString& VORNAME, const QString& GEBDAT, const QString& BGR,
                      const QString& RHFAKTOR, const QString& RHFORMEL, const QString& KELL, const QString& AK,
                      const QString& JOURNALNR, const QString& SVNR);
// REPORT_COPY + "\BGRAUSWEIS_" + surname + "_" + first name + "yyyyMMddHHmmss.pdf". Each "/", "\"
// and ":" of the names becomes "_", so a typed name cannot place the file outside the folder.
QString bgrausweisFileName(const QString& NAME, const QString& VORNAME, const QDateTime& when);
// The stored blood group (patstamm.bgr) split for the card: ABO group, Rh sign, Rh formula, Kell sign.
void bgrausweisTeile(const QString& storedBgr, QString& BGR, QString& RHFAKTOR, QString& RHFORMEL, QString& KELL);

// The one-line summary of the patient's antibody identification findings (ak_befun), or the
// suspicion text when there is none but a positive screening. Opens its own connection.
// No value after a failed read: a card or finding vouches for it and does not go.
std::optional<QString> AKText4BefundStandard(const QString& sPNR);
// Whether any active antibody screening of the patient (ak_scree) reads "positiv".
bool AKScreePositiv4Patient(const QString& sPNR, Database& db1);

// ---- antibody-screening finding

// Prints the finding of an antibody screening on "akscree.rpt" (printer set 1, no preview) and
// logs it to "_befu.log". An empty aufnahme comes back as the patient's last admission.
void akscree_dru(const hemora::Released& r, const QString& Pnr, QString& aufnahme, const QString& ergebnis, Database& db1);

// ---- heparin and platelet-function findings

// The heparin (HIT/PF4) finding on "Hepabef.rpt"; duplikat other than 0 prints it as duplicate. The
// head (name, birth date, group, sex) is read from the patient's master row.
void Hepa_Dru(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, const QString& station, short duplikat,
              Database& db1);
// The platelet-function finding on "Thrombobef_NEU.rpt" for the layout "NEU", else "Thrombobef.rpt".
void thrombo_dru(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, const QString& station,
                 const QString& analysedatum, const QString& layout, short duplikat, Database& db1);

}  // namespace HMLOCREP_1
