// Tables the admission reads first: the SAP request positions.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

// The SAP request table SAPANF.
Table sapanfTable();
Table mukiTable();
// The analysis sets of sample types and the analysis definitions (read by the autologous order).
Table probdescTable();
Table anadescrTable();
void addAdmissionTables(Catalog& catalog);

}  // namespace hemora::schema
