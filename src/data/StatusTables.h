#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables only the status and receipt routines write: lab values of an admission and the
// lines of outgoing delivery notes.
void addStatusTables(Catalog& catalog);
}  // namespace hemora::schema
