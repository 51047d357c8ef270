// The stored group's events on the workstation's findings pages: a second reading as the blood-group
// screen's findings page confirms it, and a tube of another patient read there.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::reliability {

// Patient `pnr` (admission 0002) with the master group `stored` ("" none) and the second reading
// `reading` waiting for its findings page, then the page confirmed with a text.
void confirmOnFindingsPage(db::Database& db, const QString& pnr, const QString& stored, const QString& reading);

// A mislabelled tube: a stored "A +" read "B N", or a stored "A N" read "B +" (the overwrite
// question answered Yes): the page confirms nothing, the master keeps its group, and no search
// pattern takes the tube's ABO. Ends the workstation otherwise.
void mislabelledTube(db::Database& db, const QString& pnr, bool storedUnsigned);

// A hospital takeover onto a local patient "A +" (hospital number `lic`) whose master `other`
// (another workstation's connection) corrects to "B +" after the list was filled: the hospital's
// "A +CcD.ee-", every question answered Yes, must be refused naming both groups, and nothing of
// it stored. The screen is left cancelled, ready for the next.
void correctedBeforeTakeover(db::Database& other, const QString& pnr, const QString& lic);

}  // namespace hemora::reliability
