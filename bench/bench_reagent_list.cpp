// The reagent window's list fill of a view change over 5,000 lots (every one current), beside the
// bare select of its rows on the window's own connection: the user waits on every view change.
// HEMORA_BENCH_SCALE below 0.01 (the suite's run) takes 200 lots.
#include "BenchProgram.h"
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "units/reagents/ReagentLots.h"
#include "units/reagents/frmReagVerw.h"

#include <benchmark/benchmark.h>

namespace {

int lots() { return qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("0.01")).toDouble() < 0.01 ? 200 : 5000; }

struct Site : benchprogram::SiteFile {
    Site()
    {
        auto db = create();
        db.transaction([&] {
            for (int i = 1; i <= lots(); ++i)
                db.execute(QStringLiteral("INSERT INTO produkt (INTprod, Hersteller, produkt, chb, hdatum, adatum, menge, pgruppe, "
                                          "print4dayly, WANNEIN, WEREIN, LFDNR, abgel, Verbraucht, aktiv) VALUES (?, ?, ?, ?, "
                                          "'2026.01.01', '2099.12.31', '10', 'ABO', '-1', '2026.01.0108:00:00', 1, ?, 0, 0, -1)"),
                           {QString::number(i) + QStringLiteral("2026.01.0108:00:00"), benchprogram::surname(i % 40),
                            QStringLiteral("Anti-%1").arg(i % 12), QStringLiteral("CH%1").arg(i), i});
        });
        db.close();
    }
};

Site& site()
{
    static Site s;
    return s;
}

hemora::frmReagVerw& screen()
{
    static hemora::frmReagVerw* s = [] {
        hemora::settings::applyBuiltIns();
        hemora::gDbArt = QStringLiteral("ACCESS");
        hemora::gDbName = site().path;
        auto* w = new hemora::frmReagVerw;
        w->Form_Load();
        w->Timer1_Timer();
        return w;
    }();
    return *s;
}

void BM_ReagentListViewChange(benchmark::State& state)
{
    hemora::frmReagVerw& s = screen();
    auto* grid = s.findChild<hemora::DataGrid*>(QStringLiteral("gridListe"));
    for (auto _ : state) {
        s.chkAnzeige_Click(3);
        if (grid->rowCount() != lots()) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_ReagentListViewChange)->Unit(benchmark::kMillisecond);

void BM_BareSelectOfTheRows(benchmark::State& state)
{
    screen();
    auto db = hemora::db::Database::open(hemora::gDbArt, hemora::gDbName, QString());
    const QString sql = hemora::reagents::selectionSql(hemora::reagents::Selection::Aktuell) + QLatin1Char(' ') +
                        hemora::reagents::sortClause();
    for (auto _ : state) {
        const hemora::db::Recordset rs = db.query(sql, hemora::reagents::selectionParams(sql));
        if (rs.RecordCount() != lots()) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_BareSelectOfTheRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::None); }
