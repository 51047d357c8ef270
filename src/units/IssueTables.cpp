/*
 * Adds the table description that extHausTable() returns to the caller's catalog.
 */
#include "units/IssueTables.h"

namespace hemora::schema {

void addIssueTables(Catalog& catalog) { catalog.add(extHausTable()); }

}  // namespace hemora::schema
