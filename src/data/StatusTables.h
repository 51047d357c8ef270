#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables only the status and receipt routines write: lab values of an admission and the
// lines of outgoing delivery notes.
void addStatusTables(Catalog& catalog);
// The external houses by their short code (kept outside the program): the unit issue recognises
// them, the delivery notes print their names. The issue tables add it to the site.
Table extHausTable();
// KonsBeglVorgemerkt: a unit's papers its committed verdict owes, until they went.
Table unitPapersDueTable();
}  // namespace hemora::schema
