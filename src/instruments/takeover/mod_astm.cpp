#include "instruments/takeover/mod_astm.h"

#include "core/CSQLOrderBys.h"
#include "core/Proc.h"
#include "instruments/astm/CDBHemoraASTMTest.h"

namespace mod_astm {

void ReadASTMTest(const QString& sHemoraTest, QString& sASTMTest1, QString& sASTMTest2, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub ReadASTMTest(sHemoraTest As String, sASTMTest1 As String, sASTMTest2 As String, "
                   "db1 As Database)",
                   {{"sHemoraTest", sHemoraTest}, {"sASTMTest1", sASTMTest1}, {"sASTMTest2", sASTMTest2}, {"db1", hemora::objParam}});
    p(1, [&] {
        sASTMTest1.clear();
        sASTMTest2.clear();
    });
    p(2, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {sHemoraTest});
        w.Add(QStringLiteral("AKTIV = -1"));
        CDBHemoraASTMTest gw;
        // A failed read hands back what was read before it: the callers see empty codes.
        for (const auto& r : gw.Query(w, CSQLOrderBys(), db1)) {
            sASTMTest1 = r.ASTMTest1;
            sASTMTest2 = r.ASTMTest2;
        }
    });
}

}  // namespace mod_astm
