// The antibody differentiation's work list: 2,000 open requests among 100,000 finished ones (scaled
// by HEMORA_BENCH_SCALE, default 1), filled into the screen's grid, beside its floor: the bare list
// statement on the screen's own connection.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "serology/frmAntikUnt.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace hemora;

namespace {

struct Site {
    QTemporaryDir dir;
    QString path;
    int open = 0;
    Site()
    {
        fillSiteSchema();
        settings::applyBuiltIns();
        const double scale = qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("1")).toDouble();
        open = std::max(2, static_cast<int>(2000 * scale));
        const int finished = std::max(10, static_cast<int>(100000 * scale));
        path = dir.filePath(QStringLiteral("site.db"));
        db::Database db = db::Database::openSqlite(path, true);
        setup::createSite(db);
        // The benchmark's own rows are the site's set-up.
        guard::SetUp own(db);
        db.transaction([&] {
            const int patients = open + finished / 4;
            for (int p = 0; p < patients; ++p) {
                const QString pnr = QStringLiteral("P%1").arg(p, 7, 10, QLatin1Char('0'));
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gebdat, Bgr, Geschlecht, aktiv) "
                                          "VALUES (?, ?, ?, 'Eva', '1960.02.01', 'A +ccddee -', 'W', -1)"),
                           {pnr, pnr, QStringLiteral("Name%1").arg(p % 997)});
            }
            for (int r = 0; r < finished + open; ++r) {
                const QString pnr = QStringLiteral("P%1").arg(r % patients, 7, 10, QLatin1Char('0'));
                const QVariant code = r < finished ? QVariant(12) : QVariant();
                db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, code, aktiv) VALUES (?, ?, ?, -1, ?, -1)"),
                           {QStringLiteral("K%1").arg(r), pnr, QStringLiteral("%1").arg(r / patients + 1, 4, 10, QLatin1Char('0')), code});
            }
        });
    }
};

Site& site()
{
    static Site s;
    return s;
}

std::unique_ptr<frmAntikUnt> gScreen;  // goes before the application does

frmAntikUnt& screen()
{
    if (!gScreen) {
        gDbArt = QStringLiteral("ACCESS");
        gDbName = site().path;
        gDbConnect.clear();
        gScreen = std::make_unique<frmAntikUnt>();
        gScreen->Form_Load();
    }
    return *gScreen;
}

void BM_Floor_ListStatement(benchmark::State& state)
{
    frmAntikUnt& s = screen();
    for (auto _ : state) {
        const db::Recordset rs = s.dbAnt.query(frmAntikUnt::listStatement());
        if (rs.RecordCount() != site().open) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_Floor_ListStatement)->Unit(benchmark::kMillisecond);

void BM_WorkListFill(benchmark::State& state)
{
    frmAntikUnt& s = screen();
    for (auto _ : state) {
        s.ssdbgrid_fill(s.dbAnt);
        if (s.SSDBGrid1->rowCount() != site().open) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_WorkListFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::ScriptedDialogs dialogs;
    ErrDesk::instance().setTestMode(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gScreen.reset();
    return 0;
}
