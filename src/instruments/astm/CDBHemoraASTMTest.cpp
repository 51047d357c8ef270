/*
 * Moves rows between ASTMTESTS and the mapping record, with the table access left to the gateway
 * base and only the pairing of columns with fields kept here.
 */
#include "instruments/astm/CDBHemoraASTMTest.h"

CHemoraASTMTests CDBHemoraASTMTest::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                          hemora::db::Database& db)
{
    CHemoraASTMTests result;
    readRows(db, QStringLiteral("Select * from ASTMTESTS "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        CHemoraASTMTest r;
        // Trim::None keeps any padding of the column, so code that compares these values has to
        // trim them itself.
        r.AKTIV = cell(rs, QStringLiteral("AKTIV"), Trim::None);
        r.HemoraTest = cell(rs, QStringLiteral("HEMORATEST"), Trim::None);
        r.ASTMTest1 = cell(rs, QStringLiteral("ASTMTest1"), Trim::None);
        r.ASTMTest2 = cell(rs, QStringLiteral("ASTMTest2"), Trim::None);
        result.Add(r);
    });
    return result;
}

void CDBHemoraASTMTest::Insert(const CHemoraASTMTest& rec, hemora::db::Database& db)
{
    insertRow(db, QStringLiteral("ASTMTESTS"), [&](QStringList& columns, QVariantList& values) {
        // Columns and values pair by position, so both lists must change together.
        columns << QStringLiteral("HEMORATEST") << QStringLiteral("ASTMTest1") << QStringLiteral("ASTMTest2")
                << QStringLiteral("aktiv");
        values << rec.HemoraTest << rec.ASTMTest1 << rec.ASTMTest2 << number(rec.AKTIV);
    });
}
