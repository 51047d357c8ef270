#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
}  // namespace hemora::schema
