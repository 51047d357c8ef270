// The candidate search of the unit assignment on a stock of 20,000 units (the statement as the
// screen builds it, with the request's exclusions and two alternative groups) beside the bare
// statement on the same rows, so the figure is a ratio.
#include "app/SiteSchema.h"
#include "core/Guard.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "units/frmKonsZuweis.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kUnits = 20000;

struct Stock {
    QTemporaryDir dir;
    hemora::db::Database db;
    Stock()
    {
        qputenv("HEMORA_HOME", dir.path().toLocal8Bit());
        hemora::fillSiteSchema();
        db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
        db.createSchema(hemora::schema::site());
        hemora::settings::applyBuiltIns();
        static const char* groups[] = {"0 -", "0 +", "A -", "A +", "B -", "B +", "AB-", "AB+"};
        const hemora::guard::SetUp ownRows(db);  // the benchmark's stock, as the site's set-up
        db.transaction([&] {
            for (int i = 0; i < kUnits; ++i)
                db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, stat, AKTIV) VALUES (?, ?, ?, ?, ?, ?, -1)"),
                           {QStringLiteral("EK%1").arg(i), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                            i % 5 == 0 ? QStringLiteral("TK") : QStringLiteral("EK"), QString::fromLatin1(groups[i % 8]),
                            QStringLiteral("2026.%1.%2").arg(4 + i % 6, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            i % 7 == 0 ? QStringLiteral("RES") : QString()});
        });
    }
};

Stock& stock()
{
    static Stock s;
    return s;
}

void BM_AssignmentStockSearch(benchmark::State& state)
{
    Stock& s = stock();
    KonsZuweisSearch q;
    q.pnr = QStringLiteral("00000001");
    q.bart = QStringLiteral("EK");
    q.products = {QStringLiteral("EK")};
    q.patBgr = QStringLiteral("A +");
    q.konsBgr = QStringLiteral("A +");
    q.tickedAlternatives = {QStringLiteral("A -"), QStringLiteral("0 -")};
    q.reserved = {QStringLiteral("00000003\tEK"), QStringLiteral("00000011\tEK")};
    for (auto _ : state) {
        const KonsZuweisQuery built = buildStockQuery(q);
        auto rs = s.db.query(built.sql, built.params);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_AssignmentStockSearch)->Unit(benchmark::kMillisecond);

void BM_BareStockStatement(benchmark::State& state)
{
    Stock& s = stock();
    for (auto _ : state) {
        auto rs = s.db.query(QStringLiteral("SELECT * FROM blutban1 WHERE (stat IS NULL OR stat = '') AND bart = ? AND "
                                            "(bgr LIKE ? OR bgr LIKE ? OR bgr LIKE ?) AND aktiv = -1 ORDER BY substr(bgr,1,3), abldat"),
                             {QStringLiteral("EK"), QStringLiteral("A +%"), QStringLiteral("A -%"), QStringLiteral("0 -%")});
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_BareStockStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
