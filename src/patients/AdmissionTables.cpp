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

Table probdescTable()
{
    // The analyses each sample type requires; maintained outside the program. "P10001" is the set of
    // an autologous donation.
    Table t;
    t.name = QStringLiteral("probdesc");
    t.columns = {text("probenr", 10), text("ananr", 10), col("Muss", Type::Short), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("probdesc_probenr"), {QStringLiteral("probenr")}, false}};
    return t;
}

Table anadescrTable()
{
    // Analysis definitions; maintained outside the program.
    Table t;
    t.name = QStringLiteral("anadescr");
    t.columns = {text("ananr", 10), text("anashort", 20), text("anaunit", 20), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("anadescr_ananr"), {QStringLiteral("ananr")}, false}};
    return t;
}

void addAdmissionTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("probdesc"))) catalog.add(probdescTable());
    if (!catalog.table(QStringLiteral("anadescr"))) catalog.add(anadescrTable());
    if (!catalog.table(QStringLiteral("SAPANF"))) catalog.add(sapanfTable());
    if (!catalog.table(QStringLiteral("muki"))) catalog.add(mukiTable());
}

}  // namespace hemora::schema
