// Tables of the findings exports: the HL7 findings outbox and the analysis catalogue it reads.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table hl7AnalHeaderTable();
Table hl7AnalObTable();
// The analysis catalogue, maintained outside the program (only read here).
Table hl7AnalNrTable();
void addFindingsExportTables(Catalog& catalog);

}  // namespace hemora::schema
