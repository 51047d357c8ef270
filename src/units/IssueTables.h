// The external houses the unit issue recognises by their short code (kept outside the program).
#pragma once

namespace hemora::schema {

class Catalog;
struct Table;

Table extHausTable();
void addIssueTables(Catalog& catalog);

}  // namespace hemora::schema
