// What the killed "analyser" workstation must leave (child/AnalyserRound.h).
#pragma once
#include "core/Db.h"

#include <QStringList>

namespace hemora::reliability {

// Each acknowledged sample number ("stored <number>"): every test and every unit stored once, as
// its "RESULT" row and detail row under its own order, which no longer waits.
void expectAnalyserResults(db::Database& db, const QStringList& acked);

}  // namespace hemora::reliability
