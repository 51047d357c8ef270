// What the reading events of the blood-group screens must leave in the site, whatever moment their
// workstation was killed at.
#pragma once
#include "core/Db.h"

namespace hemora::reliability {

// A master without ABO and sign read once ("RN…") keeps its "NBN" or "A N", unconfirmed; a second
// reading refused on the first reading's run ("RU…") confirms nothing and leaves the run untaken; a
// refused re-entry and the confirmation after it ("RK…") leave no formula or Kell in the master; a
// Coombs formula refused for an empty master ("RC…") is no group of it; another road's column or
// value in a gate's unit ("RO…") left nothing of that unit.
void expectReadingEventsWhole(db::Database& db);

}  // namespace hemora::reliability
