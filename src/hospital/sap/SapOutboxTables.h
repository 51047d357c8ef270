// The SAP outboxes in the local database: the findings and unit-findings messages (header and
// field rows), the goods-movement bookings with their key table and yearly file counter, and the
// SAP order positions per supplier (master data maintained outside the program).
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table rfcMainTable(const char* name);    // RFCBefMain, RFCKonBefMain
Table rfcDetailTable(const char* name);  // RFCBefDetail, RFCKonBefDetail
Table sapmatKommunikationTable();
Table sapmatKommunikationPkTable();
Table sapmatLfdNrTable();
Table sapmatBestellPosTable();
// The SAP columns of the institutions beyond the supplier number.
std::vector<Column> instSapColumns();
void addSapOutboxTables(Catalog& catalog);

}  // namespace hemora::schema
