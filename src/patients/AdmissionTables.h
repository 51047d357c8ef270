// Tables the admission reads first: the SAP request positions.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// The SAP request table SAPANF.
Table sapanfTable();
Table mukiTable();
void addAdmissionTables(Catalog& catalog);

}  // namespace hemora::schema
