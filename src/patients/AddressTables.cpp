/*
 * Defines the patzusinfo table and adds it to a catalog unless one of that name is already there,
 * so a repeated call adds nothing.
 */
#include "patients/AddressTables.h"

namespace hemora::schema {

Table patzusinfoTable()
{
    // The address window's fields are as wide as these columns.
    Table t;
    t.name = QStringLiteral("patzusinfo");
    t.columns = {text("pnr", 20),     text("plz", 6),           text("ort", 34),           text("strasse", 34),
                 text("telefon", 24), col("werein", Type::Short), text("wannein", 18), col("aktiv", Type::Short)};
    // Replaced addresses stay with aktiv 0, so several rows can share one pnr and aktiv pair.
    t.indexes = {{QStringLiteral("patzusinfo_pnr"), {QStringLiteral("pnr"), QStringLiteral("aktiv")}, false}};
    return t;
}

void addAddressTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("patzusinfo"))) catalog.add(patzusinfoTable());
}

}  // namespace hemora::schema
