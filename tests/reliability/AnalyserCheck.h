// What the killed "analyser" workstation must leave (child/AnalyserRound.h).
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace hemora::reliability {

// Each acknowledged sample number ("stored <number>"): every test and every unit stored once, as
// its "RESULT" row and detail row under its own order, which no longer waits.
void expectAnalyserResults(db::Database& db, const QStringList& acked);

// The exchange folder `folder` after a kill: every result file stands once (in the folder,
// "taking/" or "read/"), and no round's message cut before its end (every fourth, "_3", "_7", ...)
// has a result stored.
void expectAnalyserFiles(db::Database& db, const QString& folder);

// The correction's kill case (child "analyserkorr"): every "KORR" row whole (the corrected value in
// its R line, its O and P lines, beside a run filed under its sample number and stamp), at most one
// a run, none beside a run taken over; each acknowledged correction ("corrected <number>") filed
// for all four runs, which stay "RESULT" with their first value.
void expectCorrectionsWhole(db::Database& db, const QStringList& acked);

}  // namespace hemora::reliability
