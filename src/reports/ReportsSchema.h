#pragma once

namespace hemora::schema {
class Catalog;
// Tables of the report output: the printer assignments per report and workstation.
void addReportTables(Catalog& catalog);
}  // namespace hemora::schema
