#include "instruments/astm/CDBHemoraASTMTest.h"

CHemoraASTMTests CDBHemoraASTMTest::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                          hemora::db::Database& db)
{
    CHemoraASTMTests result;
    readRows(db, QStringLiteral("Select * from ASTMTESTS "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        CHemoraASTMTest r;
        r.AKTIV = cell(rs, QStringLiteral("AKTIV"), Trim::None);
        r.HemoraTest = cell(rs, QStringLiteral("HEMORATEST"), Trim::None);
        r.ASTMTest1 = cell(rs, QStringLiteral("ASTMTest1"), Trim::None);
        r.ASTMTest2 = cell(rs, QStringLiteral("ASTMTest2"), Trim::None);
        result.Add(r);
    });
    return result;
}
