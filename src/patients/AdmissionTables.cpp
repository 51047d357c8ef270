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

Table mukiTable()
{
    // Mother-child links: one row per link ever made, never deleted.
    Table t;
    t.name = QStringLiteral("muki");
    t.columns = {text("INTMUKI", 60), text("PNRMU", 20), text("PNRKI", 20), text("WEREIN", 10), text("WANNEIN", 18),
                 col("AKTIV", Type::Short)};
    t.indexes = {{QStringLiteral("muki_mu"), {QStringLiteral("PNRMU")}, false},
                 {QStringLiteral("muki_ki"), {QStringLiteral("PNRKI")}, false}};
    return t;
}

void addAdmissionTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("SAPANF"))) catalog.add(sapanfTable());
    if (!catalog.table(QStringLiteral("muki"))) catalog.add(mukiTable());
}

}  // namespace hemora::schema
