// The external houses the unit issue recognises by their short code (kept outside the program).
#pragma once
#include "data/StatusTables.h"

namespace hemora::schema {

void addIssueTables(Catalog& catalog);

}  // namespace hemora::schema
