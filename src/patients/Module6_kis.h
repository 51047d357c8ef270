// Module6, hospital-system part of the further admission: the identity reconciliation of a
// hospital-system patient with the marked local patient, the master rewrite with history, and the
// hospital-system steps of preparing the screen.
#pragma once
#include "core/Db.h"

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
};

// Replaces the patient's active master row by a new version in one unit of work: the writer's columns
// from `v`, every other column of the old version carried over. The deactivation line of the patient
// log carries `origin`. pending: the new version is written as pending (-2) before the deactivation
// and activated after it; otherwise the deactivation comes first and the version is written active.
// False, with the old version still active, when nothing was written (no active row, or a writer
// failed and reported its error).
bool replacePatstamm(const QString& pnr, const PatstammVersion& v, const QString& origin, bool pending, Database& db1);

// The identity reconciliation of a hospital-system patient with the marked row of SSDataGrid1, as
// steps of the further admission p: bgr takes the row's blood group, birth the panel's birth date.
void kis_abgleich(hemora::Proc& p, hemora::IAdmissionScreen& s, const QString& pnr, QString& bgr, QString& birth, Database& db1);

// The history of a further admission from hospital-system data with the association archive, with
// the differing hospital values in the patient header. False when the ordinary history applies.
bool kis_history(hemora::IAdmissionScreen& s, const QString& vonwo, const QString& pnr, Database& db1);
// The hospital-system values taken into the entry fields.
void kis_entry_fields(hemora::IAdmissionScreen& s, Database& db1);
// The red blood count of the case, when the site fetches it at admission.
void kis_lab_values(hemora::IAdmissionScreen& s, Database& db1);

}  // namespace Module6
