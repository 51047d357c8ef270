#include "patients/PatListTables.h"

namespace hemora::schema {

Table loglandTable()
{
    // One row per opening of another hospital's patient; written here, read by nothing in the
    // program. aufnahme holds the hospital's number as khnr does.
    Table t;
    t.name = QStringLiteral("logland");
    t.columns = {text("pnr", 20), text("aufnahme", 20), text("khnr", 20), col("werein", Type::Short), text("wannein", 18),
                 col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("logland_pnr"), {QStringLiteral("pnr")}, false}};
    return t;
}

void addPatListTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("logland"))) catalog.add(loglandTable());
}

}  // namespace hemora::schema
