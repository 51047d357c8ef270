// Inserts through the statement executor beside the same inserts through the bare SQLite C API,
// so the executor's overhead shows as a ratio.
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"

#include <QCoreApplication>
#include <QTemporaryDir>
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
