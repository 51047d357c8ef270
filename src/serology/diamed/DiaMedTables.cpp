#include "serology/diamed/DiaMedTables.h"

namespace hemora::schema {

Table diae1oldTable()
{
    Table t;
    t.name = QStringLiteral("DIAE1OLD");
    // INTDIA: the card number and the transfer stamp "yyyy.mm.ddhh:mm:ss". GRUND: why cards were
    // archived without their group posted (empty on a transfer that posted it).
    t.columns = {text("INTDIA", 60), text("TEST", 20),  text("BEZEICHNUN", 50), text("PNR", 20),
                 text("AUFNAHME", 10), text("E1", 20),  text("E2", 20),         text("E3", 20),
                 text("E4", 20),       text("E5", 20),  text("E6", 20),         text("wannerg", 20),
                 text("WERERG", 10),   text("ERGEBNIS", 50), col("AKTIV", Type::Short), text("KARTENNR", 30),
                 text("WANNERG2", 30), text("GRUND", 100)};
    t.indexes = {{QStringLiteral("diae1old_kartennr"), {QStringLiteral("KARTENNR")}, false},
                 {QStringLiteral("diae1old_pnr"), {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")}, false}};
    return t;
}

void addDiaMedTables(Catalog& catalog) { catalog.add(diae1oldTable()); }

}  // namespace hemora::schema
