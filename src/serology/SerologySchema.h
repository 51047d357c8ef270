// Tables of the blood-group analysis that no writer of the lower folders owns.
#pragma once

namespace hemora::schema {
class Catalog;
void addSerologyTables(Catalog& catalog);
}  // namespace hemora::schema
