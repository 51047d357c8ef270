// The verdicts taken from an analyser's run and the returns of the verdict-and-return write ("T…"
// units), whatever moment its workstation was killed at.
#pragma once
#include "core/Db.h"

#include <QStringList>

namespace hemora::reliability {

// A "JA" stands with its run taken over, or neither; an issued unit stands issued whole (its one
// issue movement, no return) or given back whole: ready for her with one new movement that keeps
// the closed one's crossmatch alarm, or free with none of hers left open. Every acknowledged step
// is there.
void expectVerdictsAndReturnsWhole(db::Database& db, const QStringList& acked);

}  // namespace hemora::reliability
