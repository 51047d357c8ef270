// Autologous donations ("D…" units) and the labels their workstations printed, whatever moment a
// workstation was killed at or whichever workstation took a number first.
#pragma once
#include "core/Db.h"

#include <QStringList>

namespace hemora::reliability {

// The print logs' lines of the workstations' homes under `site` (home-WS1/prints.log, …).
QStringList donationPrintLog(const QString& siteFolder);

// One stored donation a number; no label for a donation not stored; at most one set a stored one,
// under her master's name; exactly one for each acknowledged ("stored <unit> <name>").
void expectDonationLabels(db::Database& db, const QStringList& printed, const QStringList& acked);

}  // namespace hemora::reliability
