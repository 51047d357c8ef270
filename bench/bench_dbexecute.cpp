// Inserts through the statement executor beside the same inserts through the bare SQLite C API,
// so the executor's overhead shows as a ratio.
#include "core/CommonTables.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/Globals.h"
#include "core/Module2.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <optional>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const char* kCreate = "CREATE TABLE bench_t (PNR TEXT PRIMARY KEY, NAME TEXT, ANZ INTEGER)";
const char* kInsert = "INSERT INTO bench_t (PNR, NAME, ANZ) VALUES (?, ?, ?)";

void BM_DBExecuteInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
    db.execute(kCreate);
    hemora::gDbArt = "ACCESS";
    long i = 0;
    for (auto _ : state)
        Module2::DBExecute(kInsert, db, {QString::number(++i), QStringLiteral("Müller"), 3});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DBExecuteInsert);

void BM_BareSqliteInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath("b.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    long i = 0;
    for (auto _ : state) {
        // The executor prepares each statement anew; so does the floor.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        const std::string key = std::to_string(++i);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "Müller", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, 3);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSqliteInsert);

// A unit's status written on the stock table as the site has it (its row trigger asking the guard)
// beside the same table without the guard: the guard's cost per row. Arg 0: no guard; 1: a guarded
// state the connection's set-up lets through; 2: a guarded state refused (the unit undone).
void BM_GuardedStatusUpdate(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
    hemora::schema::Catalog c;
    hemora::schema::Table stock = hemora::schema::unitStockTable();
    if (state.range(0) == 0) stock.guards.clear();
    c.add(stock);
    db.createSchema(c);
    {
        const hemora::guard::SetUp ownRows(db);  // the benchmark's stock, as the site's set-up
        for (int i = 0; i < 100; ++i)
            db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, Pnr, AUFNAHME, AKTIV) VALUES (?, ?, 'EK', 'A +', '', 'P1', '1', -1)"),
                       {QString::number(i), QStringLiteral("K%1").arg(i)});
    }
    std::optional<hemora::guard::SetUp> setUp;
    if (state.range(0) == 1) setUp.emplace(db);
    int i = 0, refused = 0;
    std::optional<hemora::db::KeepStatements> kept;
    if (state.range(1)) kept.emplace(db);
    for (auto _ : state) {
        const QString knr = QStringLiteral("K%1").arg(i++ % 100);
        try {
            db.transaction([&] {
                db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = ? AND AKTIV = -1"), {knr});
                db.execute(QStringLiteral("UPDATE blutban1 SET stat = '' WHERE KNR = ? AND AKTIV = -1"), {knr});
            });
        } catch (const hemora::HemoraError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuardedStatusUpdate)->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
