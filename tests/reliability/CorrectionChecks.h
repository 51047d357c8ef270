// The status correction at an archive site ("correction" write, "K…" units), whatever moment its
// workstation was killed at.
#pragma once
#include "core/Db.h"

#include <QStringList>

namespace hemora::reliability {

// A record corrected away leaves each of its finished transfusion reports pending cancellation or
// cancelled, never both, and its SAP consumption reversed once; a record standing has neither. An
// acknowledged correction is there. With `all`, after an opening that offered what was pending,
// nothing is left pending.
void expectCorrectionsOwedWhole(db::Database& db, const QStringList& acked, bool all);

}  // namespace hemora::reliability
