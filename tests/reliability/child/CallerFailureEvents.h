// A caller's step failing ("go on") before a callee's own release, on the random road: what that
// release would print stands on what failed, so nothing leaves; the same press whole prints once.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// By `turn`, on a patient of her own ("CF" + `tag`): her blood-group card reprinted while the
// card's read of her group parts fails, or her antibody read (the callee's own step, or the
// caller's step around it) fails; or her autologous labels reprinted while the caller's step
// before them fails; or her blood-group finding reprinted while the list's last step before it or
// the print's own read fails; or, for the road's patient `own`, unit `knr` received, assigned and
// crossmatched at an archive site (its folder under `shared`) while the commit's step before the
// document's hand-over fails. "held <what> <pnr>" ("held document <knr>") once nothing left and
// the press (or the list's next opening) whole gave it once; ends the workstation otherwise, or
// when a site rule on her is broken after it.
void callerFailedBeforeRelease(db::Database& db, const QString& tag, long turn, const QString& shared, const QString& own, const QString& knr);

}  // namespace hemora::reliability
