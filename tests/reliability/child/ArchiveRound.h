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

// Round i: as crossmatchArchiveRound with her case number, but once the unit is assigned
// ("assigned <unit>") another workstation corrects her master (correctMasterWhenAssigned): on even
// rounds the crossmatch waits for that correction, on odd ones it goes on at once and the two meet.
void crossmatchMasterCorrectedRound(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i);
// Round i: waits for unit i of `argument` to be assigned, then corrects her name and birth date
// (masterHead(i)) in a unit of work of its own: "corrected <unit> <name> <yyyy.mm.dd>".
void correctMasterWhenAssigned(db::Database& db, const QString& shared, const QString& argument, const QString& pnr, long i);
// Her name and birth date ("yyyy.mm.dd") after round i's correction.
QStringList masterHead(long i);

// The crossmatch list opened, her case number as the hospital gave it: whatever is due is handed
// over ("opened"). Each message shown is acknowledged ("said <message>"); while another
// workstation's module lock keeps the list closed ("held"), it is tried again, up to four times.
void openCrossmatchList(db::Database& db, const QString& shared, const QString& pnr);

}  // namespace hemora::reliability
