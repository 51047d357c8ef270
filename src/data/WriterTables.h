#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
// The step that brings a version-1 database to the blood-group columns (added by addWriterTables).
}  // namespace hemora::schema
