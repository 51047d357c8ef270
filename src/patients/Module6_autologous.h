// The autologous follow-ups of an admission: the patient's reserved autologous units bound to the
// admission just stored (gAdmPnr, gAdmAufnahme), and the parts of a blood-group text that the
// hand-over to the autologous-blood program carries.
#pragma once
#include "core/Db.h"
#include "data/HeldPatientRow.h"

#include <QString>

#include <optional>

namespace Module6 {

using hemora::db::Database;

// Once per requested unit: a free reserved unit of the product is bound and made ready, else the
// open autologous rows are bound, else an autologous row without a unit is written.
void Eigenblut_Eintrag(const QString& bart, short konsanzahl, Database& db1);
// Binds the patient's autologous rows of unit KNR to the admission (a new row when there is none),
// in the unit of work whose issue gate bound the unit to her: a new row naming the bag stands only
// under its grant.
void Eigenblut_Tabelle_knr_aufnahme(const QString& bart, const QString& KNR, Database& db1);
// Makes the reserved unit ready for the admission, with her donation row of it; its note, movement
// and request count follow only when the unit was still reserved and so was bound here.
void Butban1_update(const QString& bart, const QString& KNR, Database& db1);
// The same, its note printing the patient as held: when nothing is held yet, the master is read in
// the binding's unit of work after the unit's lock and held for this note and the ones after it.
// True when the unit was bound; one the issue gate refuses stays reserved, with a message.
bool Butban1_update(const QString& bart, const QString& KNR, Database& db1, std::optional<hemora::HeldPatientRow>& held);

// The Rh part (from the fourth character) and the Kell sign (a final "+" or "-") of a blood-group
// text; both empty for three characters or fewer.
void bloodGroupRhKell(const QString& bgr, QString& rh, QString& kell);

}  // namespace Module6
