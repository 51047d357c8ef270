// Tables of the hospital-system interfaces in the local database.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// The connection list of the outside databases (rows maintained by the site, only read here).
Table landxrbTable();
// The empty site view pat_view (the regional patient administration's cases), created only where a
// database has no table or view of that name.
View patViewSiteView();
// landxrb and, unless the catalogue holds its own, the site view pat_view.
void addHospitalTables(Catalog& catalog);

}  // namespace hemora::schema
