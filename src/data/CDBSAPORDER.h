// Gateway of SAPORDER: which SAP order positions an admission covers (one row per position,
// written once with the admission and read by the SAP unit-provision bookings).
#pragma once
#include "core/CDBGateway.h"
#include "core/Schema.h"

class CSAPORDER {
public:
    QString AM, Typ, OrderID, Einrichtung, AUFNAHME, Pnr;
};

using CSAPORDERS = hemora::RecordCollection<CSAPORDER>;

class CDBSAPORDER : public hemora::CDBGateway {
public:
    // One row through the statement executor; AM goes in as a number.
    void Insert(const CSAPORDER& rec, hemora::db::Database& db);
    CSAPORDERS Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
};

namespace hemora::schema {
Table sapOrderTable();
void addSapOrderTables(Catalog& catalog);
}  // namespace hemora::schema
