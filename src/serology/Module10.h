// Module10, blood-group part: the first and second reading of an admission's blood group, the
// search pattern, the blood-group text composers, the emergency reading, the blood-group work list
// with its series counter and request-list housekeeping.
#pragma once
#include <optional>
#include "core/Db.h"
#include "data/BloodGroupCheck.h"
#include "data/FiledResult.h"
#include "data/ReadingCells.h"
#include "core/Proc.h"
#include "instruments/astm/CASTMResultIntake.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace hemora {
class vlxKT_Detail;
}

namespace Module10 {

using hemora::db::Database;

// ---- blood-group text

// Reading form from the three Rh-formula parts, ABO group with Rh sign and the Kell text.
void make_bgr(const QString& Rh_c_teil, const QString& rh_d_Teil, const QString& rh_eteil, const QString& bgrin,
              const QString& KELLtext, QString& kel, QString& rhform, QString& bgr);
// Patient form: the first three characters of bgr, the formula area and the Kell sign of the code
// (-1 positive, 1 negative, anything else none).
void makePatbgr(QString& bgr, const QString& rhformel, short kell);

// The result-label form ("A +CcD.ee    Kell positiv") brought to the stored form ("A +CcD.ee +");
// a text without "Kell" gives `withoutKell`.
QString normaliseLabel(const QString& text, const QString& withoutKell);

// ---- readings

// Column assignments of the determination row's update, in order.
using SetList = std::vector<std::pair<QString, QVariant>>;

// gBgrFirstResultDone after bgr_erstergebnis_eintrag refused a reading because another
// workstation had stored the admission's first reading meanwhile: nothing of it may be stored.
inline constexpr short kFirstResultRefused = -1;

// `cells`: the raw cell readings of the reading, filed in its unit of work once the gate let it stand.
void bgr_erstergebnis_eintrag(const QString& Pnr, const QString& aufnahme, const QString& bgr, short akut,
                              Database& db1, const hemora::ReadingCells& cells = {});
// On return bgr holds the merged text, after a master alignment the composed master text.
// False when nothing was confirmed: a group against the patient's stored one is refused (said).
// overwriteAbo, overwriteSign: the person's Yes to a master's "NB" or Rh "N" taking the reading's.
// `filed` takes the keys (Intpatbgr) of the determination rows it confirmed, for their validation.
// `cells`: the raw cell readings of this reading, filed in the confirming unit of work.
// `shown`, `tailAccepted`: the master the screen's formula and Kell questions showed and the person's
// Yes (bloodgroup::Ask); without them a formula or Kell unlike the master's is refused.
[[nodiscard]] bool bgr_zweitergebnis_eintrag(const QString& Pnr, const QString& aufnahme, QString& bgr, Database& db1, bool overwriteAbo = false,
                               bool overwriteSign = false, hemora::FiledResult* filed = nullptr,
                               const hemora::ReadingCells& cells = {}, bloodgroup::Single alone = bloodgroup::Single::None,
                               const QString& shown = QString(), bool tailAccepted = false);
// The requests' search pattern: the master's ABO and sign (the reading's while the master holds
// none); false, nothing written, for a reading against the stored group.
bool bgr_suchmuster_eintrag(const QString& Pnr, const QString& aufnahme, const QString& bgr, Database& db1);
// A first reading that selects units at once: merged into the master and taken as the search
// pattern in one unit of work, after the check against the stored group; gives its refusal.
[[nodiscard]] std::optional<QString> firstReadingToMaster(const QString& Pnr, const QString& aufnahme, const QString& bgr, Database& db1);
// The emergency part of a first reading: appends its assignments to the set list, stores the
// admission screen's serum counter-check card and books the P1/P2 services. Runs inside the
// reading's unit of work.
void akut_handling(const QString& Pnr, const QString& AUFNAHME, SetList& sets, Database& db1);

// ---- work list, series counter, request list

// Turns the queued blood-group orders into one work-list series (see the work-list file layout).
void bgr_arbeitsliste(short& anzahl, QString& lstartserie, Database& db1);
void bgr_startserie(QString& lstartserie, Database& db1);
// Sets the series start in heute to tstart + anzahl; beyond 16 bits is error 6 and nothing changes.
void arbpl_count(short tstart, short anzahl, Database& db1);
// The keys of the pending request-list rows (druck 0, aktiv not 0).
QStringList pendingRequestKeys(Database& db1);
// Marks the given pending request-list rows printed (read before their print).
void bgr_az_tbl_druckstatus(const hemora::Released& r, const QStringList& keys, Database& db1);
// Deletes request-list rows requested more than 30 days ago.
void Killbgraz_liste(Database& db1);

// The work-list file name for a series start ("ddmmyy" + "00" pattern + ".arb"); raises 13 when
// the series start is no whole number.
QString workListFileName(const QDate& day, const QString& lstartserie);
// The folder of the work-list file: ARBPLDR, else the workstation folder.
QString workListFolder();

// ---- antibody screening

// Lays the screening grid out afresh (AK_SCR_ANZ media, the auto-control of EK_ON_AKSUCHTEST) and
// puts the default readings in.
void reset_ak_screening(hemora::vlxKT_Detail& vlxKT_DetErg);

namespace astm {
// Takes over the analyser runs the analysis screen shows for this patient (the group set as
// `group`, the first or second reading), inside the reading's unit of work: the first refusal's
// text, and the caller stores nothing of the reading.
// Thrown by a reading to undo its unit when a run was refused after another was taken.
struct RunRefused {};
std::optional<QString> takeOverShown(const QString& Pnr, const QString& aufnahme, CASTMWork::Reading group,
                                     hemora::db::Database& db1);
}  // namespace astm

// The start-up wiring of the lookup services to these routines.
void installBloodGroupServices();

}  // namespace Module10
