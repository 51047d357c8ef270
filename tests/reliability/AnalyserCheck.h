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

}  // namespace hemora::reliability
