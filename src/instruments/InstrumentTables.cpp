#include "instruments/InstrumentTables.h"

namespace hemora::schema {

Table astmTestsTable()
{
    // Set up per site outside the program; the program only reads it.
    Table t;
    t.name = QStringLiteral("ASTMTESTS");
    t.columns = {text("HEMORATEST", 20), text("ASTMTest1", 50), text("ASTMTest2", 50), col("AKTIV", Type::Short)};
    t.indexes = {{QStringLiteral("astmtests_test"), {QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")}, false}};
    return t;
}

void addInstrumentTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("ASTMTESTS"))) catalog.add(astmTestsTable());
}

}  // namespace hemora::schema
