#include "patients/AdmissionTables.h"

namespace hemora::schema {

Table sapanfTable()
{
    // Filled by the program that receives the SAP requests; widths hold SAP's field lengths.
    Table t;
    t.name = QStringLiteral("SAPANF");
    t.columns = {text("patid", 20),      text("fallnummer", 20), text("einrichtung", 10), text("orderid", 20),
                 text("orderpri", 10),   text("ordersta", 10),   text("orderstatx", 60),  text("anfarzt", 20),
                 col("anamnesis", Type::Memo), text("activityid", 20), text("activitytx", 60), text("demandunip", 20),
                 text("actquant", 10),   text("ordentid", 20),   text("prefdate", 8),     col("hmrmenge", Type::Short),
                 text("hmrstatus", 10),  text("wannein", 18),    col("werein", Type::Short)};
    t.indexes = {{QStringLiteral("sapanf_orderid"), {QStringLiteral("orderid")}, false},
                 {QStringLiteral("sapanf_fall"), {QStringLiteral("fallnummer"), QStringLiteral("hmrstatus")}, false}};
    return t;
}

void addAdmissionTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("SAPANF"))) catalog.add(sapanfTable());
}

}  // namespace hemora::schema
