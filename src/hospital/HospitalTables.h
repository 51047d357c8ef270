// Tables of the hospital-system interfaces in the local database.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// The connection list of the outside databases (rows maintained by the site, only read here).
Table landxrbTable();
void addHospitalTables(Catalog& catalog);

}  // namespace hemora::schema
