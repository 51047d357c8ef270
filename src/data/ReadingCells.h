// The raw cell readings a blood-group reading rests on.
#pragma once
#include "core/Db.h"

#include <functional>

namespace hemora {

// Filed by the reading's writer inside the unit of work that files the reading, so neither stands
// without the other (empty: none to file).
using ReadingCells = std::function<void(db::Database&)>;

}  // namespace hemora
