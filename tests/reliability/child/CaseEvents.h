// Whose a case is and who a person taken by name is, met by the workstation's runs nobody can ask
// and by another workstation or the feed in between.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// A race of round i on a numberless patient "NS<tag><i>" of the house, "MUSTER<tag><letters> ANNA
// 01.02.1960", and the hospital's namesake with the case "KN<tag>_<i>" of the number "LN<tag>_<i>":
// `namesakeTake` takes her over by name and birth date and, a random moment later, admits her under
// the case in its unit ("admitted <pnr> <ms>" or "refused <pnr> <ms>", ms: when its unit began);
// `namesakeCorrect` corrects her birth date on the patient window meanwhile ("corrected <pnr> <ms>",
// ms: after its save). Refused only as changed after the takeover; anything else ends the workstation.
void namesakeTake(db::Database& db, const QString& tag, int i);
void namesakeCorrect(db::Database& db, const QString& tag, int i);

// A patient "<pnr>" with her number "L<pnr>" admitted under her case "C<pnr>", which the feed then
// moves to "M<pnr>"; her first reading withdrawn, which queues her determination again: queued
// without the case, her admission's current row without it too, named, and the work list run
// ("requeued <pnr>").
void requeueCaseMoved(db::Database& db, const QString& pnr);

// The random road's events on whose a case is, by turns (`n` this round's own number):
// an admission under another patient's retired case (the case change, the store and a new patient
// refused, his own admitted), a case corrected away before an AutoVue order, a namesake corrected
// between her takeover and the commit, a lower-case feed message, and a queued new patient whose
// case the feed moved, or whose number another master row took ("WN…"), before the work list's run. After each: no current admission under another
// number's case, the order file names the current case, no entry refused by two runs, and the site's
// rules hold for what it touched; the workstation ends otherwise.
void personRoadEvent(db::Database& db, qint64 n, long turn);

}  // namespace hemora::reliability
