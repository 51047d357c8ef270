#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
// Steps that bring an older site database to the columns above (the site catalogue only).
void addWriterUpgrades(Catalog& catalog);
}  // namespace hemora::schema
