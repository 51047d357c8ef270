// A caller's step failing ("go on") before a callee's own release, on the random road: what that
// release would print stands on what failed, so nothing leaves; the same press whole prints once.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// By `turn`, on a patient of her own ("CF" + `tag`): her blood-group card reprinted while the
// card's read of her group parts fails, or her antibody read (the callee's own step, or the
// caller's step around it) fails; or her autologous labels reprinted while the caller's step
// before them fails. "held <what> <pnr>" once nothing printed and the press whole printed once;
// ends the workstation otherwise, or when a site rule on her is broken after it.
void callerFailedBeforeRelease(db::Database& db, const QString& tag, long turn);

}  // namespace hemora::reliability
