// The stock list's print copies every listed unit into kon_temp for this workstation, in one unit of
// work, before the template is printed: 2,000 listed units beside the bare inserts of their rows in
// one transaction. HEMORA_BENCH_SCALE below 0.01 (the suite's run) takes 100 units.
#include "BenchProgram.h"
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "units/frmKonsList.h"

#include <benchmark/benchmark.h>

namespace {

// Read from the environment on each call: unset counts as 0.01 and so gives 2,000, while 0.005, an
// empty value or text that is no number (read as 0) gives 100.
int units() { return qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("0.01")).toDouble() < 0.01 ? 100 : 2000; }

// The cells stand in the column order of grid(). Every third unit is reserved: i = 3 gives
// S00000003 with RES, P3 and 0001, while i = 4 leaves those three empty.
QStringList cells(int i)
{
    const bool reserved = i % 3 == 0;
    return {QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("A +"), QStringLiteral("EK"), QStringLiteral("20.04.2026"),
            reserved ? QStringLiteral("RES") : QString(), reserved ? QStringLiteral("P%1").arg(i) : QString(),
            reserved ? QStringLiteral("0001") : QString(), QString()};
}

struct Site : benchprogram::SiteFile {
    Site() { create().close(); }
};

Site& site()
{
    static Site s;
    return s;
}

// The list grid as a search fills it.
hemora::DataGrid& grid()
{
    // Filled once and kept for the process, so repeated calls reuse it. BM_StockListCopy fetches
    // it before its loop, which keeps the filling out of the timing.
    static hemora::DataGrid* g = [] {
        auto* d = new hemora::DataGrid(QStringLiteral("SSDBGrid1"));
        QList<hemora::GridColumn> cols;
        for (const char* n : {"knr1", "bgr", "bart", "abldatum", "stat", "pnr", "aufnahme", "Anmerkung"}) {
            hemora::GridColumn c;
            c.caption = QString::fromLatin1(n);
            c.name = QString::fromLatin1(n);
            cols << c;
        }
        d->setColumns(cols);
        for (int i = 0; i < units(); ++i) d->addRow(cells(i));
        return d;
    }();
    return *g;
}

hemora::db::Database open()
{
    hemora::settings::applyBuiltIns();
    // Has to match the compname that rowsOfWs1 counts.
    hemora::gWorkstation = QStringLiteral("WS1");
    hemora::gUserCode = QStringLiteral("12");
    return hemora::db::Database::openSqlite(site().path);
}

qint64 rowsOfWs1(hemora::db::Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM kon_temp WHERE compname = 'WS1'"))->toLongLong();
}

void BM_StockListCopy(benchmark::State& state)
{
    auto db = open();
    hemora::DataGrid& g = grid();
    for (auto _ : state) {
        hemora::stock::copyStockList(g, db);
        // The exact count also shows that a pass replaces the rows of the one before: if they
        // piled up, the second pass would find 4,000.
        if (rowsOfWs1(db) != units()) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_StockListCopy)->Unit(benchmark::kMillisecond);

void BM_BareInsertsOfTheRows(benchmark::State& state)
{
    auto db = open();
    for (auto _ : state) {
        db.transaction([&] {
            // Clears the previous pass within the same transaction, so the count stays at units().
            db.execute(QStringLiteral("DELETE FROM kon_temp WHERE compname = ?"), {QStringLiteral("WS1")});
            for (int i = 0; i < units(); ++i) {
                const QStringList c = cells(i);
                // The values follow this column list, not the grid: c[4] comes before c[1], and
                // c[7] is not written. The key joins unit number and index: S00000003 and 3 give
                // S000000033.
                db.execute(QStringLiteral("INSERT INTO kon_temp (intk_tmp, knr, stat, bgr, bart, abldatum, pnr, aufnahme, werein, wannein, "
                                          "aktiv, compname) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 12, '2026.03.3110:15:00', -1, 'WS1')"),
                           {c[0] + QString::number(i), c[0], c[4], c[1], c[2], c[3], c[5], c[6]});
            }
        });
        if (rowsOfWs1(db) != units()) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_BareInsertsOfTheRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::None); }
