// The collective crossmatch finding of a series: the patient's unprinted finding rows on
// "KONSBEFn.rpt", then the patient number's unprinted rows marked as printed.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Globals.h"
#include "core/Module2.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

void kt_sammel_bef(const QString& sPnr, const QString& sName, const QString& sVorname, Database& db1)
{
    using namespace unitdoc;
    using hemora::vb::trim;
    Proc p("[HMLOCREP_1] Sub kt_sammel_bef()");
    const QString pnr = trim(sPnr), name = trim(sName), vorname = trim(sVorname);
    bool printFailed = false;
    if (setting("NO_KREUZTEST_DRUCK") == 0) {
        QString bgr = QStringLiteral(" ");
        Opened o;
        p(3, [&] { o = openTemplate(QStringLiteral("KONSBEFn.rpt")); });
        bool rows = false, patient = false;
        p(4, [&] {
            rows = !db1.query(QStringLiteral("SELECT pnr FROM ktstbef WHERE pnr = ? AND name = ? AND vorname = ? AND druck = 0"),
                              {pnr, name, vorname})
                        .isEOF();
        });
        if (rows) {
            p(5, [&] {
                const Recordset rs = db1.query(
                    QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND name = ? AND vorname = ? AND aktiv = -1"),
                    {pnr, name, vorname});
                patient = !rs.isEOF();
                if (patient && !rs.isNull(QStringLiteral("bgr"))) bgr = trim(rs.text(QStringLiteral("bgr")));
            });
        }
        if (rows && patient) {
            p(6, [&] {
                Pairs pairs;
                if (bgr.size() > 9) {
                    pairs.emplace_back(QStringLiteral("PatBgr1"), bgr.left(bgr.size() - 1));
                    if (bgr.endsWith(QLatin1Char('-'))) pairs.emplace_back(QStringLiteral("Kell"), QStringLiteral("KELL negativ"));
                    else if (bgr.endsWith(QLatin1Char('+'))) pairs.emplace_back(QStringLiteral("Kell"), QStringLiteral("KELL positiv"));
                } else {
                    pairs.emplace_back(QStringLiteral("PatBgr1"), bgr);
                }
                pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
                pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
                pairs.emplace_back(QStringLiteral("HemoraUser"), hemora::gUserDisplayName);
                // The template lists the rows of this patient number that step 9 marks, and no other patient's.
                pairs.emplace_back(QStringLiteral("BPnr"), pnr);
                pairs.emplace_back(QStringLiteral("PatName"), name);
                pairs.emplace_back(QStringLiteral("PatVorname"), vorname);
                reports::fillFormulas(*o.report, pairs);
            });
            p(8, [&] {
                reports::PrinterSet printer = reports::printerSet(1);
                printFailed = Proc::outcomeOf([&] {
                                  report_out(QStringLiteral("KONSBEFn.rpt"), 1, 1, printer.name, printer.port, printer.driver, 1,
                                             static_cast<short>(setting("KT_BEFUND_ANZAHL")), o.report, o.app);
                              }) != Proc::Completed;
            });
        }
    }
    // Marked whether a finding printed or not, but never after a failure the user went on from:
    // rows left unprinted come on the patient's next collective finding.
    if (p.outcome() != Proc::Completed || printFailed) return;
    p(9, [&] { Module2::DBExecute(QStringLiteral("UPDATE ktstbef SET Druck = -1 WHERE druck = 0 AND pnr = ?"), db1, {pnr}); });
}

}  // namespace HMLOCREP_1
