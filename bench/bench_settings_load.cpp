// The start-up's settings load (settings and analyser settings from table syspara) beside its
// floor: the bare read of the same rows through the SQLite C API on an open connection. A site's
// table holds one row per setting the program knows, with its description.
#include "core/Db.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/StartupTables.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <ctime>

using namespace hemora;

namespace {

// The rows the settings load reads, read as the load reads them.
const char* kRead = "select BEZEICHNUN, WERT from syspara where wert is not null";

// A site database with a syspara row for every known key, holding its built-in value.
struct Site {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("site.db"));

    Site()
    {
        schema::Catalog catalog;
        schema::addStartupTables(catalog);
        db::Database db = db::Database::openSqlite(file, true);
        db.createSchema(catalog);
        db.transaction([&] {
            for (const settings::Def& d : settings::definitions()) {
                const bool number = d.kind == settings::Kind::Int || d.kind == settings::Kind::Long;
                db.execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT, BESCHREIBU, EINHEIT, GRENZEN, AKTIV, DATUM) "
                                          "values (?, ?, ?, '', '', -1, '01.01.2024')"),
                           {d.keyText(), number ? QString::number(d.number) : d.textValue(),
                            QStringLiteral("Einstellung %1 des Standorts").arg(d.keyText())});
            }
        });
    }
};

Site& site()
{
    static Site s;
    return s;
}

// The floor: prepare, step and every value as text, nothing kept.
[[gnu::noinline]] long bareRead(sqlite3* h)
{
    long rows = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, kRead, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Every value as the program holds text: UTF-16.
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text16(st, c));
            benchmark::DoNotOptimize(sqlite3_column_bytes16(st, c));
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

void BM_Floor_BareSysparaRead(benchmark::State& state)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(site().file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    long rows = 0;
    for (auto _ : state) rows += bareRead(h);
    sqlite3_close(h);
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_Floor_BareSysparaRead)->Unit(benchmark::kMicrosecond);

// The read alone through the database layer, to show the layer's share.
void BM_LayerSysparaRead(benchmark::State& state)
{
    db::Database db = db::Database::openSqlite(site().file);
    long rows = 0;
    for (auto _ : state) {
        db::Recordset rs = db.query(QString::fromLatin1(kRead));
        rows += rs.RecordCount();
        benchmark::DoNotOptimize(rs);
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_LayerSysparaRead)->Unit(benchmark::kMicrosecond);

// What the log-on window's start-up runs for the settings on its open database.
void BM_SettingsLoad(benchmark::State& state)
{
    db::Database db = db::Database::openSqlite(site().file);
    Module10::syspara_defaults();
    for (auto _ : state) Module10::LoadSettings(db);
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond);

// The settings load and its floor, interleaved on one open file so that a loaded machine slows
// both alike: counter x_floor is the load's CPU time over the bare read's (target: at most 1.5).
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SettingsLoadBesideFloor(benchmark::State& state)
{
    db::Database db = db::Database::openSqlite(site().file);
    sqlite3* h = nullptr;
    sqlite3_open_v2(site().file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    Module10::syspara_defaults();
    double load = 0, floor = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        Module10::LoadSettings(db);
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(bareRead(h));
        floor += threadSeconds() - t1;
        load += t1 - t0;
    }
    sqlite3_close(h);
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = load / n * 1e6;
    state.counters["floor_us"] = floor / n * 1e6;
    state.counters["x_floor"] = floor > 0 ? load / floor : 0;
}
BENCHMARK(BM_SettingsLoadBesideFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
