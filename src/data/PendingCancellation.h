// A transfusion report's cancellation the archive has not taken yet: one row per unit, renewed
// (when, who, why, and its renewal count raised) by each correction or retry that leaves it owed,
// and ended only once the cancellation went through.
#pragma once
#include "core/Db.h"

namespace hemora {

// The unit's (patient, admission, unit number, product; right-trimmed) cancellation kept owed.
void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why);

}  // namespace hemora
