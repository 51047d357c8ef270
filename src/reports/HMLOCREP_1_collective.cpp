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
    // The rows to output and their verdicts are read first; only those are marked, and only with the
    // verdict they had: a finding committed or changed while the list prints waits for the next one.
    struct Row {
        QVariant key;
        QString knr, bart, verdict;
    };
    std::vector<Row> unprinted;
    p(2, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT INTktstbef, KNR, BART, K_BEF FROM ktstbef WHERE pnr = ? AND druck = 0"), {pnr});
        for (const auto& r : rs.rows()) unprinted.push_back({r.at(0), trim(r.at(1).toString()), trim(r.at(2).toString()), r.at(3).isNull() ? QString() : r.at(3).toString()});
    });
    std::vector<const Row*> toMark;
    bool printing = false;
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
            printing = true;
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
            // The output lets go of its report; this one keeps it for the rows it printed.
            const hemora::reports::ReportPtr report = o.report;
            p.release(8, [&](const hemora::Released& r) {
                reports::PrinterSet printer = reports::printerSet(1);
                report_out(r, QStringLiteral("KONSBEFn.rpt"), 1, 1, printer.name, printer.port, printer.driver, 1,
                           static_cast<short>(setting("KT_BEFUND_ANZAHL")), o.report, o.app);
            });
            // The rows the report printed, with the verdict it printed: by key where the template reads
            // it, else by unit.
            p(8, [&] {
                if (!report) return;
                const QStringList cols = report->printedColumns();
                const auto at = [&](const char* c) {
                    for (int i = 0; i < cols.size(); ++i)
                        if (cols.at(i).compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return i;
                    return -1;
                };
                const int key = at("INTktstbef"), knr = at("KNR"), bart = at("BART"), verdict = at("K_BEF");
                if (verdict < 0 || (key < 0 && (knr < 0 || bart < 0))) return;
                for (const QVariantList& printed : report->printedRows())
                    for (const Row& r : unprinted) {
                        const bool same = key >= 0 ? printed.at(key).toString() == r.key.toString()
                                                   : trim(printed.at(knr).toString()) == r.knr && trim(printed.at(bart).toString()) == r.bart;
                        if (same && printed.at(verdict).toString() == (r.verdict.isNull() ? QString() : r.verdict)) toMark.push_back(&r);
                    }
            });
        }
    }
    // Printing switched off or no patient row: the rows read are marked, as the collective finding
    // always did. Never after a failure, whatever the user answered: they come on the next one.
    if (!printing)
        for (const Row& r : unprinted) toMark.push_back(&r);
    p.release(9, [&](const hemora::Released& released) {
        db1.transaction([&] {
            for (const Row* r : toMark) {
                released.grant(db1, QStringLiteral("ktstbef"), {r->key});
                if (r->verdict.isNull())
                    db1.execute(QStringLiteral("UPDATE ktstbef SET Druck = -1 WHERE INTktstbef = ? AND K_BEF IS NULL AND druck = 0"), {r->key});
                else
                    db1.execute(QStringLiteral("UPDATE ktstbef SET Druck = -1 WHERE INTktstbef = ? AND K_BEF = ? AND druck = 0"),
                                {r->key, r->verdict});
            }
        });
    });
}

}  // namespace HMLOCREP_1
