// The raw cell readings a blood-group reading rests on.
#pragma once
#include "core/Db.h"

#include <functional>

namespace hemora {

// Filed by the reading's writer inside the unit of work that files the reading, so neither stands
// without the other (empty: none to file). Cells whose source is gone meanwhile throw
// bloodgroup::Refused: the reading is refused with its text and its unit undone.
using ReadingCells = std::function<void(db::Database&)>;

}  // namespace hemora
