#include "data/StatusTables.h"

namespace hemora::schema {

void addStatusTables(Catalog& catalog)
{
    // Lab values of an admission; written once per parameter and commit, never read back here.
    catalog.add({QStringLiteral("rb_daten"),
                 {text("Parameter", 50), text("Wert", 50), col("Werein", Type::Short), text("Wannein", 18),
                  col("Aktiv", Type::Short), text("Pnr", 20), text("Aufnahme", 10)},
                 {},
                 {{QStringLiteral("rb_daten_pnr"), {QStringLiteral("Pnr"), QStringLiteral("Aufnahme")}, false}}});
    // One line per unit of an outgoing delivery note; the next note number comes from the highest lsnr.
    catalog.add({QStringLiteral("liefer_daten"),
                 {text("lsnr", 20), text("KNR", 30), text("BART", 10), text("Pnr", 20), text("Aufnahme", 10),
                  text("PERSON", 100), text("Transportmittel", 50), text("Transport_nr", 50), text("Datum", 10),
                  text("TempTale_nr", 50), col("Werein", Type::Short), text("Wannein", 18), col("Aktiv", Type::Short)},
                 {},
                 {{QStringLiteral("liefer_daten_lsnr"), {QStringLiteral("lsnr")}, false}}});
}

Table extHausTable()
{
    Table t;
    t.name = QStringLiteral("ext_haus");
    t.columns = {text("ext_kurz", 10), text("ext_lang", 100), col("AKTIV", Type::Short)};
    t.indexes = {{QStringLiteral("ext_haus_kurz"), {QStringLiteral("ext_kurz")}, false}};
    return t;
}

}  // namespace hemora::schema
