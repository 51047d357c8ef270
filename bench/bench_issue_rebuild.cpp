// The issue list rebuild over 2,000 prepared units (assignment repair and the list writer in one
// unit of work, as the issue screen runs them) beside the bare statements that copy the
// assignments into the list, so the rebuild's overhead shows as a ratio.
#include "app/SiteSchema.h"
#include "core/Guard.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "data/Module9.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kUnits = 2000;

void fill(hemora::db::Database& db)
{
    // The site's rows, written as its set-up.
    const hemora::guard::SetUp setUp(db);
    db.transaction([&] {
        for (int i = 0; i < kUnits; ++i) {
            const QString knr = QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString pnr = QStringLiteral("P%1").arg(i % 400);
            db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, stat, Pnr, AUFNAHME, AKTIV) "
                                      "VALUES (?, ?, 'EK', 'A +', '2030.04.20', 'BER', ?, '0001', -1)"),
                       {QStringLiteral("EK") + knr, knr, pnr});
            db.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, konsbgr, knr, stat, name, vorname, "
                                      "abldat, geschlecht, gebdat, aktiv) VALUES (?, ?, '0001', 'EK', 'A +', 'A +', ?, 'BER', "
                                      "'Name', 'Vorname', '2030.04.20', 'W', '1950.01.01', -1)"),
                       {pnr + knr, pnr, knr});
            if (i < 400)
                db.execute(QStringLiteral("INSERT INTO patdat (pnr, Aufnahme, opdatum, aktiv) VALUES (?, '0001', '-', -1)"), {pnr});
        }
    });
}

struct Site {
    QTemporaryDir dir;
    hemora::db::Database db;
    Site()
    {
        qputenv("HEMORA_HOME", dir.path().toLocal8Bit());
        hemora::fillSiteSchema();
        db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
        db.createSchema(hemora::schema::site());
        hemora::settings::applyBuiltIns();
        hemora::gDbArt = "ACCESS";
        hemora::gDbName = dir.filePath("b.db");
        hemora::gWorkstation = QStringLiteral("BENCH");
        fill(db);
    }
};

void BM_IssueListRebuild2000(benchmark::State& state)
{
    Site site;
    for (auto _ : state) {
        site.db.transaction([&] { Module5::rebuild_issue_list(site.db); });
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_IssueListRebuild2000)->Unit(benchmark::kMillisecond);

void BM_BareListCopy2000(benchmark::State& state)
{
    Site site;
    for (auto _ : state) {
        site.db.transaction([&] {
            site.db.execute(QStringLiteral("DELETE FROM blutaust"));
            site.db.execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, "
                                           "Gdat, PatBgr, opdatum, CompName, Abldatum) SELECT INTKZU, pnr, Aufnahme, knr, bart, "
                                           "konsbgr, name, vorname, geschlecht, gebdat, bgr, '-', 'BENCH', abldat FROM konszu "
                                           "WHERE aktiv = -1 AND stat IN ('BER', 'BEE')"));
        });
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareListCopy2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
