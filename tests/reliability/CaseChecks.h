// What a killed run on a patient's hospital number or case leaves behind.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace hemora::reliability {

// The rule the work list's and the road's kill cases hold on purpose between a master row taking a
// queued new patient's number and the run ("WN…" waiting), and how many such rows stand now.
QString takenNumberRule();
qint64 takenNumbersWaiting(db::Database& db);

// The queued new patients whose number another master row took ("WN…"): waiting whole, or taken
// with a master row without the number and an admission without its case; every listed one taken.
void expectQueuedWithoutTakenNumber(db::Database& db, const QStringList& acked);

// The rule the withdrawal's kill case holds on purpose while the feed moved a patient's case and
// her withdrawal has not queued her again ("RQ…"), and how many such admissions stand now.
QString movedCaseRule();
qint64 movedCasesStanding(db::Database& db);

// Each patient whose first reading was withdrawn after her case moved ("RQ…"): her admission under
// the case and nothing queued, or queued again (waiting or on the work list) and her admission
// without it; no queue row under the case; every one acknowledged on the work list.
void expectRequeuesWhole(db::Database& db, const QStringList& acked);

}  // namespace hemora::reliability
