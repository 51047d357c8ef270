// Module6, hospital-system part of the further admission: the identity reconciliation of a
// hospital-system patient with the marked local patient, the master rewrite with history, and the
// hospital-system steps of preparing the screen.
#pragma once
#include "core/Db.h"
#include "data/PersonMatch.h"

#include <QString>

namespace hemora {
class IAdmissionScreen;
class Proc;
}

namespace Module6 {

using hemora::db::Database;

// The writer's columns of a new master version.
struct PatstammVersion {
    QString name, vorname, gdat, gebdat, bgr, rh, kell, geschlecht, svnr, dvnr1;
    // Bgr, rh and kell from the active row read under its lock instead of bgr, rh and kell: a version
    // that does not change the blood group never writes back one read earlier.
    bool keepBloodGroup = false;
};

// Replaces the patient's active master row by a new version in one unit of work: the writer's columns
// from `v`, every other column of the old version carried over. The deactivation line of the patient
// log carries `origin`. pending: the new version is written as pending (-2) before the deactivation
// and activated after it; otherwise the deactivation comes first and the version is written active.
// False, with the old version still active, when nothing was written (no active row, the row carries
// another hospital number meanwhile, or a writer failed and reported its error). Only the taken row
// is written; `v.dvnr1` is its own number or the one it was taken for. The refusal's text goes to
// `refusal` when given (a caller inside its own unit of work shows it after), else it is shown.
bool replacePatstamm(const person::Taken& who, const PatstammVersion& v, const QString& origin, bool pending, Database& db1,
                     QString* refusal = nullptr);

// The local social insurance number against the hospital's: the same when it equals the whole
// number or the four characters the panel shows (masters stored earlier hold that form).
bool sameSvnr(const QString& local, const QString& whole, const QString& shown);

// The identity reconciliation of a hospital-system patient with the marked row of SSDataGrid1, as
// steps of the further admission p: birth takes the panel's birth date. The blood group is the
// master's as the caller read it, never the grid's from the search.
void kis_abgleich(hemora::Proc& p, hemora::IAdmissionScreen& s, const person::Taken& who, QString& birth, Database& db1);

// The history of a further admission from hospital-system data with the association archive, with
// the differing hospital values in the patient header. False when the ordinary history applies.
bool kis_history(hemora::IAdmissionScreen& s, const QString& vonwo, const QString& pnr, Database& db1);
// The hospital-system values taken into the entry fields.
void kis_entry_fields(hemora::IAdmissionScreen& s, Database& db1);
// The red blood count of the case, when the site fetches it at admission.
void kis_lab_values(hemora::IAdmissionScreen& s, Database& db1);

}  // namespace Module6
