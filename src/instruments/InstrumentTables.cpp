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

Table astmResultDefTable()
{
    // Set up per site outside the program; the program only reads it. The positions are numbers
    // ("3.0" reads as "3"); the four Ortho columns serve the Ortho mapping only.
    Table t;
    t.name = QStringLiteral("ASTMResultDef");
    t.columns = {text("HEMORATEST", 20), col("TestPos", Type::Double), text("HemoraDetail", 50), text("OTestGr", 50),
                 text("OTest", 50),      col("OPos", Type::Double),    text("OHemoraTest2", 20)};
    t.indexes = {{QStringLiteral("astmresultdef_test"), {QStringLiteral("HEMORATEST")}, false}};
    return t;
}

void addInstrumentTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("ASTMTESTS"))) catalog.add(astmTestsTable());
    if (!catalog.table(QStringLiteral("ASTMResultDef"))) catalog.add(astmResultDefTable());
}

}  // namespace hemora::schema
