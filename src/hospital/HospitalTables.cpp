#include "hospital/HospitalTables.h"

namespace hemora::schema {

Table landxrbTable()
{
    // One row per hospital and kind of connection ('P' case lookup, 'W' PCS written to, 'L' PCS lab
    // results, 'B' other blood banks). The password stays in the site's rows and never leaves them.
    Table t;
    t.name = QStringLiteral("landxrb");
    t.columns = {col("pos", Type::Long),       text("KHNAME", 60),  text("KHNR", 20),     text("hemora_duko", 1),
                 text("dsn", 60),              text("database", 60), text("uid1", 60),   text("pwd", 60),
                 text("protocol", 30),         text("host", 60),     text("service", 30), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("landxrb_kind"), {QStringLiteral("hemora_duko"), QStringLiteral("aktiv")}, false}};
    return t;
}

void addHospitalTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("landxrb"))) catalog.add(landxrbTable());
}

}  // namespace hemora::schema
