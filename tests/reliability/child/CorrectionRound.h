// The "correction" write of the reliability child: a transfusion record put back to issued at a
// site handing its transfusion reports to the archive and booking SAP.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// Round i: a plasma unit received, assigned to `pnr`, issued ("received <unit>"), recorded as
// transfused with its archived report and its SAP consumption ("recorded <unit>"; the archive's id
// then set on three reports in four), then put back to
// issued on the status correction ("restored <unit>"). Between the change's commit and the
// archive's cancellation the workstation lingers a moment now and then, so a kill meets that stretch.
void correctionRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i);

// Round i: unit i of `argument` waited for until it stands recorded (a minute at most), then put
// back to issued at once ("restored <unit>"); "dropped <unit> <names>" names the messages the change
// found still due and ended ("gone <unit>" when it never stood recorded).
void restoreWhenRecorded(db::Database& db, const QString& argument, long i);

// The status correction opened once, taking the cancellations it offers ("opened").
void openStatusCorrection(db::Database& db, const QString& shared, const QString& pnr);

}  // namespace hemora::reliability
