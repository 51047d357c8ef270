// Inserts through the statement executor beside the same inserts through the bare SQLite C API,
// so the executor's overhead shows as a ratio.
#include "core/CommonTables.h"
#include "core/CurrentRow.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/Globals.h"
#include "core/Module2.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <optional>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The bench's own schema on the server goes as a site's set-up would drop it: past the program's layer.
void dropSchema(const hemora::db::Database& admin, const QString& schemaName)
{
    QSqlQuery(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName), QSqlDatabase::database(admin.connectionName(), false));
}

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

// Rows per second through the stock table's status guard beside the same table without it, on the
// local file or, with HEMORA_BENCH_ODBC, in a schema of its own on the server. Arg 0: 0 an insert of
// a state no guard names (the trigger asks and lets it through), 1 a guarded state under its gate's
// grant, 2 a guarded state without one (refused: the unit undone), 3 a version copy of a guarded row
// (read under lock, the old version closed, the copy inserted under the copy grant). Arg 1: 0 without
// the trigger, 1 with it. Twenty rows a unit of work (a refused one: one); the statements kept.
struct BenchUnitPass {
    static constexpr const char* kGate = "unit";
};

void BM_GuardRows(benchmark::State& state)
{
    const int op = static_cast<int>(state.range(0));
    const bool guarded = state.range(1) != 0;
    const QString server = qEnvironmentVariable("HEMORA_BENCH_ODBC");
    QTemporaryDir dir;
    const QString schemaName = QStringLiteral("bench_guard_%1_%2").arg(QCoreApplication::applicationPid()).arg(op * 2 + (guarded ? 1 : 0));
    std::optional<hemora::db::Database> admin;
    hemora::db::Database db;
    if (server.isEmpty()) {
        db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
    } else {
        admin.emplace(hemora::db::Database::openOdbc(server));
        dropSchema(*admin, schemaName);
        admin->execute(QStringLiteral("CREATE SCHEMA %1").arg(schemaName));
        db = hemora::db::Database::openOdbc(server + QStringLiteral(";ConnSettings=SET search_path TO ") + schemaName);
    }
    hemora::schema::Catalog c;
    hemora::schema::Table stock = hemora::schema::unitStockTable();
    stock.guards.resize(1);  // the status guard alone: the label guard would ask for every insert
    if (!guarded) stock.guards.clear();
    c.add(stock);
    db.createSchema(c);
    constexpr int kRows = 20;
    const QString insert = QStringLiteral(
        "INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, Pnr, AUFNAHME, AKTIV) VALUES (?, ?, 'EK', 'A +', ?, 'P1', '1', -1)");
    {
        const hemora::guard::SetUp ownRows(db);  // the benchmark's stock, as the site's set-up
        db.transaction([&] {
            for (int i = 0; i < kRows; ++i)
                db.execute(insert, {QStringLiteral("S%1").arg(i), QStringLiteral("K%1").arg(i), op == 3 ? QStringLiteral("BER") : QString()});
        });
    }
    // A refused write undoes its unit at once: one row a unit there.
    const int rowsPerUnit = op == 2 ? 1 : kRows;
    long n = 0, refused = 0;
    std::optional<hemora::db::KeepStatements> kept(std::in_place, db);
    for (auto _ : state) {
        try {
            db.transaction([&] {
                for (int i = 0; i < rowsPerUnit; ++i) {
                    const QString knr = QStringLiteral("K%1").arg(i);
                    switch (op) {
                    case 0:
                        db.execute(insert, {QStringLiteral("N%1").arg(++n), QStringLiteral("N%1").arg(n), QString()});
                        break;
                    case 1:
                        if (guarded) hemora::guard::grant(hemora::guard::GatePass<BenchUnitPass>::make(), db, QStringLiteral("blutban1"), {knr, QStringLiteral("EK")}, {QStringLiteral("P1"), QStringLiteral("1")});
                        db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE KNR = ? AND AKTIV = -1"), {knr});
                        break;
                    case 2:
                        db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = ? AND AKTIV = -1"), {knr});
                        break;
                    case 3: {
                        const auto rs = hemora::db::readCurrentForUpdate(
                            db, QStringLiteral("blutban1"), {knr},
                            QStringLiteral("SELECT KNR, bart, stat, Pnr, AUFNAHME FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
                        db.execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = ? AND AKTIV = -1"), {knr});
                        db.execute(insert, {QStringLiteral("V%1").arg(++n), knr, rs.text(QStringLiteral("stat"))});
                        break;
                    }
                    }
                }
                // The guarded states go back as they came, so every round writes the same change.
                if (op == 1) db.execute(QStringLiteral("UPDATE blutban1 SET stat = '' WHERE AKTIV = -1"));
            });
        } catch (const hemora::HemoraError&) {
            ++refused;
        }
    }
    kept.reset();
    if (admin) {
        db.close();
        dropSchema(*admin, schemaName);
    }
    state.counters["refused"] = static_cast<double>(refused);
    state.SetItemsProcessed(state.iterations() * rowsPerUnit);
}
BENCHMARK(BM_GuardRows)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
