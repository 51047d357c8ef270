#include "data/CDBSAPORDER.h"

#include "core/Module2.h"

void CDBSAPORDER::Insert(const CSAPORDER& r, hemora::db::Database& db)
{
    try {
        const QVariantList values{r.Pnr, r.AUFNAHME, r.Einrichtung, r.OrderID, number(r.AM), r.Typ};
        Module2::DBExecute(QStringLiteral("INSERT INTO SAPORDER (PNR, AUFNAHME, EINRICHTUNG, ORDERID, AM, TYP) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           db, values);
        clearError();
    } catch (const hemora::HemoraError& e) {
        storeError(e);
    }
}

CSAPORDERS CDBSAPORDER::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    CSAPORDERS result;
    readRows(db, QStringLiteral("Select * from SAPORDER "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        CSAPORDER r;
        r.Pnr = cell(rs, QStringLiteral("PNR"), Trim::None);
        r.AUFNAHME = cell(rs, QStringLiteral("AUFNAHME"), Trim::None);
        r.Einrichtung = cell(rs, QStringLiteral("EINRICHTUNG"), Trim::None);
        r.OrderID = cell(rs, QStringLiteral("ORDERID"), Trim::None);
        r.AM = cell(rs, QStringLiteral("AM"), Trim::Both);
        r.Typ = cell(rs, QStringLiteral("TYP"), Trim::None);
        result.Add(r);
    });
    return result;
}

namespace hemora::schema {

Table sapOrderTable()
{
    // Written once per SAP order position of an admission, never changed; no key.
    Table t;
    t.name = QStringLiteral("SAPORDER");
    t.columns = {text("PNR", 20), text("AUFNAHME", 10), text("EINRICHTUNG", 10), text("ORDERID", 20), col("AM", Type::Long),
                 text("TYP", 3)};
    t.indexes = {{QStringLiteral("saporder_adm"), {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")}, false}};
    return t;
}

void addSapOrderTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("SAPORDER"))) catalog.add(sapOrderTable());
}

}  // namespace hemora::schema
