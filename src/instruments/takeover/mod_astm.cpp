/*
 * Looks up the active analyser codes of a program test, gives an analyser's result components the
 * detail names of the site's definitions, and formats the current time. The work runs in numbered
 * steps of a hemora::Proc, and the two database routines hand their findings back through
 * reference parameters. For the naming, definitions and components meet on a position that both
 * hold as text and that is compared as a whole number.
 */
#include "instruments/takeover/mod_astm.h"

#include "core/Clock.h"
#include "core/CSQLOrderBys.h"
#include "core/Proc.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CDBHemoraASTMTest.h"
#include "platform/Platform.h"

#include <cmath>

namespace mod_astm {

void ReadASTMTest(const QString& sHemoraTest, QString& sASTMTest1, QString& sASTMTest2, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub ReadASTMTest(sHemoraTest As String, sASTMTest1 As String, sASTMTest2 As String, "
                   "db1 As Database)",
                   {{"sHemoraTest", sHemoraTest}, {"sASTMTest1", sASTMTest1}, {"sASTMTest2", sASTMTest2}, {"db1", hemora::objParam}});
    p(1, [&] {
        // Cleared in a step before the read, so a code the caller still held cannot pass for a
        // find when no row matches.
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

namespace {
// A text as a whole number the way the definitions and positions are compared: empty or no
// number gives 0, a fraction is cut off.
long wholeNumber(const QString& t)
{
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? static_cast<long>(std::trunc(d)) : 0;
}
}  // namespace

void ResultDetail2HemoraDetail(CASTMResultDetails& ResultCollection, CASTMResultDetails& HemoraResults,
                               const QString& sHemoraTest, bool& okay, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub ResultDetail2HemoraDetail(ResultCollection As CASTMResultDetails, HemoraResults As "
                   "CASTMResultDetails, sHemoraTest As String, okay As Boolean, db1 As Database)",
                   {{"ResultCollection", hemora::objParam},
                    {"HemoraResults", hemora::objParam},
                    {"sHemoraTest", sHemoraTest},
                    {"okay", okay},
                    {"db1", hemora::objParam}});
    p(1, [&] { okay = true; });
    CASTMResultDefs defs;
    p(2, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("Hemoratest = ?"), QString(), {sHemoraTest});
        CSQLOrderBys o;
        o.Add(QStringLiteral("TestPOs"));
        CASTMDBWork gw;
        defs = gw.QueryASTMResultDef(w, o, db1);
        if (gw.IsError()) {
            okay = false;
            // Emptied so that the naming step has nothing to walk and the false in okay stands.
            defs = CASTMResultDefs();
            platform::MsgBox(QStringLiteral("Fehler beim Lesen von Tabelle ASTMResultDef"), platform::vbCritical,
                             QStringLiteral("Load-ASTM Result"));
        }
    });
    p(3, [&] {
        for (const CASTMResultDef& def : defs) {
            const long pos = wholeNumber(def.TestPos);
            // This check counts components, but the match below goes by POSNR. With three
            // components, position 4 is refused, while a position 2 that none of them carries adds
            // nothing and gives no message.
            if (ResultCollection.Count() < pos) {
                okay = false;
                platform::MsgBox(QStringLiteral("Position von Result lt. Definition ist NICHT vorhanden"), platform::vbCritical,
                                 QStringLiteral("Load ASTM-Result"));
                // Leaves this step only: what earlier definitions added stays in HemoraResults, so
                // the caller has to look at okay.
                return;
            }
            for (int i = 1; i <= ResultCollection.Count(); ++i) {
                const auto c = ResultCollection.Item(i);
                if (wholeNumber(c->POSNR) != pos) continue;
                // The component is shared with ResultCollection, so its new name shows there too.
                // Components with the same position all get the name.
                c->HemoraDetail = def.HemoraDetail;
                HemoraResults.Add(c);
            }
        }
    });
}

QString DateTime1()
{
    hemora::Proc p("[mod_astm] Function DateTime1() As String");
    QString result;
    // In Qt's format MM is the month and mm the minute, and HH counts to 23; changing the case
    // changes the meaning.
    p(1, [&] { result = hemora::clock::now().toString(QStringLiteral("yyyyMMddHHmmss")); });
    return result;
}

}  // namespace mod_astm
