// Saving a receipt of 100 units (the stock writer in its unit of work, as the goods-in screen runs
// it) beside the bare inserts of their stock rows in one transaction, so the writer's overhead
// shows as a ratio.
#include "app/SiteSchema.h"
#include "support/ListedUnits.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kUnits = 100;

std::vector<Write_spec_for_hemora::KonsEinRow> receipt(long round)
{
    const QStringList captions = {"Ablaufdatum", "Kons.Nr.:", "Blutgruppe", "Blutart", "Standort", "PNR", "Hersteller", "BartTyp", "Suchlänge"};
    std::vector<Write_spec_for_hemora::KonsEinRow> rows;
    for (int i = 0; i < kUnits; ++i)
        rows.push_back(hemora::test::listedUnit(captions, {"20.04.2030", QStringLiteral("R%1U%2").arg(round).arg(i, 3, 10, QLatin1Char('0')),
                                                           "A +         ", "EK", "", "-", "100", "", "10"}));
    return rows;
}

void BM_SaveReceipt100(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("HEMORA_HOME", dir.path().toLocal8Bit());
    hemora::fillSiteSchema();
    auto db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
    db.createSchema(hemora::schema::site());
    hemora::settings::applyBuiltIns();
    hemora::gDbArt = "ACCESS";
    hemora::gDbName = dir.filePath("b.db");
    hemora::gLogKonserven = QStringLiteral("\\bench_konserven.log");
    hemora::gUserCode = QStringLiteral("1");
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto rows = receipt(++round);
        state.ResumeTiming();
        short present = 0;
        // The receipt runs its own unit of work.
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.03.3110:15:00"), QStringLiteral("LS-1"), present,
                                                 QString(""), rows, db);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_SaveReceipt100)->Unit(benchmark::kMillisecond);

void BM_BareStockInserts100(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath("b.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    for (const QString& sql : hemora::schema::Catalog::tableStatements(*hemora::schema::site().table("blutban1"),
                                                                        hemora::schema::Engine::SQLite))
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    const char* insert = "INSERT INTO blutban1 (INTB1OLD, KNR, BGR, bart, ABLDATUM, abldat, stat, AKTIV, LIEFERSCHEIN_NR, "
                         "WANNEIN_LS, instnr) VALUES (?, ?, 'A +', 'EK', '20.04.2030', '2030.04.20', '', -1, 'LS-1', "
                         "'2026.03.3110:15:00', '100')";
    long round = 0;
    for (auto _ : state) {
        ++round;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kUnits; ++i) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
            const std::string knr = "R" + std::to_string(round) + "U" + std::to_string(i);
            const std::string key = "EK" + knr;
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, knr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareStockInserts100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    hemora::fillSiteSchema();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
