#include "instruments/ortho/AutoVueTables.h"

namespace hemora::schema {

Table avtstTable()
{
    // Rows are kept by the AutoVue settings dialog; the order export and the result takeover read them.
    Table t;
    t.name = QStringLiteral("AVTST");
    t.columns = {col("TESTID", Type::Short, true), text("STUTESTNAME", 20), text("TESTNAME", 50), text("TESTCODE", 20),
                 text("SPRACHE", 10)};
    t.primaryKey = {QStringLiteral("TESTID")};
    t.indexes = {{QStringLiteral("avtst_code"), {QStringLiteral("TESTCODE")}, false}};
    return t;
}

void addAutoVueTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("AVTST"))) catalog.add(avtstTable());
}

}  // namespace hemora::schema
