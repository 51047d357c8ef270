// Tables of unit receipt: the logger data of a delivery, and the tables kept outside the program
// that the receipt and the stock check read (institutions, their products, equivalent products,
// SAP material numbers).
#pragma once

namespace hemora::schema {

class Catalog;

void addUnitsTables(Catalog& catalog);

}  // namespace hemora::schema
