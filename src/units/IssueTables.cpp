#include "units/IssueTables.h"

#include "core/Schema.h"

namespace hemora::schema {

Table extHausTable()
{
    Table t;
    t.name = QStringLiteral("ext_haus");
    t.columns = {text("ext_kurz", 10), text("ext_lang", 100), col("AKTIV", Type::Short)};
    t.indexes = {{QStringLiteral("ext_haus_kurz"), {QStringLiteral("ext_kurz")}, false}};
    return t;
}

void addIssueTables(Catalog& catalog) { catalog.add(extHausTable()); }

}  // namespace hemora::schema
