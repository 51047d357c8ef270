// The unit demand screen's opening rebuilds: the stock count over 5,000 active units and the order
// proposals from 300 requests and 200 minimum-stock rows, beside the bare reads of the same rows,
// so what the user waits on at the opening shows as a ratio.
#include "BenchProgram.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "units/ordering/Module11.h"
#include "units/ordering/fKonsBedarf.h"

namespace {

constexpr int kUnits = 5000;
constexpr int kRequests = 300;
const char* const kGroups[8] = {"A +", "A -", "B +", "B -", "AB+", "AB-", "0 +", "0 -"};
const char* const kMinGroups[8] = {"A +", "A -", "B +", "B -", "AB+", "AB-", "0 +", "0 -"};

struct DemandSite {
    benchprogram::SiteFile file;
    hemora::db::Database db;
    DemandSite()
    {
        db = file.create();
        hemora::settings::applyBuiltIns();
        hemora::gDbArt = QStringLiteral("ACCESS");
        hemora::gDbName = file.path;
        // Usable units: an expired one would not count as stock.
        const QString expiry = hemora::clock::today().addDays(30).toString(QStringLiteral("yyyy.MM.dd"));
        db.transaction([&] {
            // 25 products of 8 groups each: 200 minimum rows.
            for (int p = 0; p < 25; ++p) {
                const QString bart = QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0'));
                db.execute(QStringLiteral("INSERT INTO blutart (blutart, BARTCODE, slen, pos, instnr, aktiv, EIGENBLUT) VALUES (?, ?, 10, ?, '100', -1, 0)"),
                           {bart, QStringLiteral("C") + bart, p});
                for (const char* g : kMinGroups)
                    db.execute(QStringLiteral("INSERT INTO kmindest (bart, bgr, bestand) VALUES (?, ?, 40)"), {bart, QString::fromLatin1(g)});
            }
            for (int i = 0; i < kUnits; ++i)
                db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, abldat, AKTIV) VALUES (?, ?, ?, ?, ?, ?, -1)"),
                           {QStringLiteral("U%1").arg(i), QStringLiteral("U%1").arg(i), QStringLiteral("P%1").arg(i % 25, 2, 10, QLatin1Char('0')),
                            QString::fromLatin1(kGroups[i % 8]) + QStringLiteral("CcD.ee-"), i % 5 == 0 ? QStringLiteral("RES") : QString(),
                            expiry});
            for (int i = 0; i < kRequests; ++i)
                db.execute(QStringLiteral("INSERT INTO Patkr_a (intPD, pnr, Aufnahme, bgrMuster, Kellog, K_rest, BART, autosearch, aktiv) "
                                          "VALUES (?, ?, '0001', ?, '-', 2, ?, -1, -1)"),
                           {QStringLiteral("R%1").arg(i), QStringLiteral("R%1").arg(i), QString::fromLatin1(kGroups[i % 8]) + QStringLiteral("CcD.ee"),
                            QStringLiteral("P%1").arg(i % 25, 2, 10, QLatin1Char('0'))});
        });
    }
};

void BM_DemandOpeningRebuilds(benchmark::State& state)
{
    DemandSite site;
    for (auto _ : state) {
        QString code = QStringLiteral("CP00");
        Module11::bestand_fuellen(code, site.db);
        hemora::fKonsBedarf::fill_form(site.db);
    }
    const auto lines = site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM besterf"));
    const auto counted = site.db.scalar(QStringLiteral("SELECT SUM(bestand) FROM konsbest"));
    if (!lines || lines->toInt() == 0 || !counted || counted->toInt() != kUnits * 4 / 5) state.SkipWithError("wrong rebuild");
}
BENCHMARK(BM_DemandOpeningRebuilds)->Unit(benchmark::kMillisecond);

// The floor: the same rows read once each, nothing written.
void BM_BareDemandReads(benchmark::State& state)
{
    DemandSite site;
    for (auto _ : state) {
        int n = 0;
        for (const char* sql : {"SELECT BGR, bart, stat FROM blutban1 WHERE aktiv = -1",
                                "SELECT bgrMuster, Kellog, K_rest, BART FROM Patkr_a WHERE K_rest > 0 AND aktiv = -1 AND autosearch = -1",
                                "SELECT bart, bgr, bestand FROM kmindest"})
            n += site.db.query(QString::fromLatin1(sql)).RecordCount();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareDemandReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchprogram::run(argc, argv, benchprogram::Slots::None);
}
