// A transfusion report's cancellation the archive has not taken yet: one row per unit, renewed
// (when, who, why, and its renewal count raised) by each correction or retry that leaves it owed,
// and ended only once the cancellation went through. It names the reports it owes (BEFUNDIDS):
// those that stood finished when a correction owed them, so a later administration's report of the
// same unit and admission is never cancelled with them. A row kept before it named them (NULL)
// owes every finished report of the unit, as it always did.
#pragma once
#include "core/Db.h"

#include <QStringList>
#include <optional>

namespace hemora {

// The unit's (patient, admission, unit number, product; right-trimmed) cancellation kept owed for
// each of its finished reports as they stand now in the caller's unit of work (a correction's).
void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why);
// The same for the reports named (a retry that failed): the row owes them besides those it owed.
void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why, const QStringList& reports);

// The reports an owed row's BEFUNDIDS names; nothing for a row that names none (every finished one).
std::optional<QStringList> owedReports(const QVariant& befundIds);

}  // namespace hemora
