// The "xmarchive" write of the reliability child: crossmatches at a site handing each crossmatch
// document to the archive.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// Round i: a unit received, assigned to `pnr` and crossmatched "JA" on the list, its document due
// from the verdict's unit on ("crossmatched <unit> <pnr>"). Every third round her admission has no
// case number for the crossmatch: the document is held, still due ("caseless <unit>"), and the next
// opening of the list, with her case number back, hands it over.
void crossmatchArchiveRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i);

// The crossmatch list opened once, her case number as the hospital gave it: whatever is due is
// handed over ("opened").
void openCrossmatchList(db::Database& db, const QString& shared, const QString& pnr);

}  // namespace hemora::reliability
