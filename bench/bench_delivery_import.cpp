// Importing a supplier's fixed-position delivery file of 500 units (the file read, each line
// checked against the product table, the work table emptied and filled in one unit of work, as
// the import window runs it) beside its floors: the bare read of the file's lines and the bare
// inserts of its 500 rows in one transaction.
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "support/DeliveryFileGenerator.h"
#include "units/frmLiDi.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kUnits = 500;

QByteArray deliveryFile()
{
    std::vector<hemora::test::DeliveredUnit> units;
    for (int i = 0; i < kUnits; ++i)
        units.push_back({QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("42"), QStringLiteral("A"),
                         QStringLiteral("+"), QStringLiteral("CcDDee"), QStringLiteral("-"), QDate(2030, 4, 20), {}, {}, {}, {}});
    return hemora::test::fixedPositionDeliveryFile(QStringLiteral("LS00001"), units);
}

QString writeFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("LS1.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(deliveryFile());
    return path;
}

void BM_ImportFixedPosition500(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("HEMORA_HOME", dir.path().toLocal8Bit());
    auto db = hemora::db::Database::openSqlite(dir.filePath("b.db"), true);
    db.createSchema(hemora::schema::site());
    hemora::settings::applyBuiltIns();
    db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, BARTCODE, aktiv) VALUES ('EK', 'Erythrozyten', '42', -1)"));
    const QString path = writeFile(dir);
    for (auto _ : state) frmLiDi::importFile(frmLiDi::Format::FixedPosition, path, QStringLiteral("LS1.txt"), db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM konsein"))->toInt() != kUnits) state.SkipWithError("ERROR OCCURRED: rows");
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_ImportFixedPosition500)->Unit(benchmark::kMillisecond);

void BM_BareFileRead500(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = f.readAll().split('\n');
        if (lines.size() != kUnits + 1) state.SkipWithError("ERROR OCCURRED: lines");
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareFileRead500)->Unit(benchmark::kMillisecond);

void BM_BareKonseinInserts500(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath("b.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    for (const QString& sql : hemora::schema::Catalog::tableStatements(*hemora::schema::site().table("konsein"),
                                                                        hemora::schema::Engine::SQLite))
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    const char* insert = "INSERT INTO konsein (INTKnsein, knr, bgr, abldat, abldatum, prod2, lsnr, lsfilenr, prod1, bart, "
                         "bezeichnun, posnr, prod6, wannein, aktiv) VALUES (?, ?, 'A +CcDDee-', '20.04.2030', '2030.04.20', '42', "
                         "'LS00001', 'LS1.txt', 'EK', 'EK', 'Erythrozyten', ?, '', '2026.03.31', -1)";
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM konsein", nullptr, nullptr, nullptr);
        for (int i = 0; i < kUnits; ++i) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
            const std::string knr = "B" + std::to_string(i);
            const std::string key = knr + "EKLS00001 " + std::to_string(i + 1) + "10:15:00";
            const std::string pos = std::to_string(1000 + i + 1).substr(1);
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, knr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, pos.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareKonseinInserts500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    hemora::fillSiteSchema();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
