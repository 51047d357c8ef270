// Tables of unit receipt: the logger data of a delivery, and the tables kept outside the program
// that the receipt and the stock check read (institutions, their products, equivalent products,
// SAP material numbers), and the supplier's code mapping and message queue.
#pragma once
#include <vector>

namespace hemora::schema {

class Catalog;
struct Table;

void addUnitsTables(Catalog& catalog);
// The supplier's code mapping tables (filled by the site outside the program) and the queue of
// transfusion messages for the supplier.
std::vector<Table> redlineTables();

}  // namespace hemora::schema
