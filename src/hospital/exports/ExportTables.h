// Tables of the findings exports: the HL7 findings outbox and the analysis catalogue it reads.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table hl7AnalHeaderTable();
Table hl7AnalObTable();
void addFindingsExportTables(Catalog& catalog);

}  // namespace hemora::schema
