// Paths a user waits on, measured on a generated site beside their floors: the bare statement the
// path needs, run with the engine's own interface on the same file. The figures that count are the
// ratios of one run (scripts/bench-site.sh prints them as a table, at two scales).
//   HEMORA_BENCH_SITE   a site made by hemora-setup and hemora-sitegen (default: one is generated
//                       at HEMORA_BENCH_SCALE, default 0.01, in a temporary folder)
#include "app/Screens.h"
#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"
#include "units/frmKonsZuweis.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct Site {
    QTemporaryDir dir;
    QString path;
    QString pnr, aufnahme;  // a patient with readings
    Site()
    {
        hemora::fillSiteSchema();
        hemora::settings::applyBuiltIns();
        path = qEnvironmentVariable("HEMORA_BENCH_SITE");
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("site.db"));
            auto db = hemora::db::Database::openSqlite(path, true);
            hemora::setup::createSite(db);
            hemora::sitegen::Options o;
            o.scale = qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("0.01")).toDouble();
            o.lastDay = QDate(2026, 11, 30);
            hemora::sitegen::generate(db, o);
        }
        auto db = hemora::db::Database::openSqlite(path);
        const auto rs = db.query(QStringLiteral("SELECT pnr, aufnahme FROM rohdata WHERE bereich = 'KT' ORDER BY introhdata"));
        pnr = rs.text(QStringLiteral("pnr"));
        aufnahme = rs.text(QStringLiteral("aufnahme"));
    }
};

Site& site()
{
    static Site s;
    return s;
}

// Runs a statement with bound texts through the engine's own interface and reads every column.
int bare(sqlite3* db, const char* sql, std::initializer_list<std::string> params)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int i = 1;
    for (const std::string& p : params) sqlite3_bind_text(st, i++, p.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

struct Bare {
    sqlite3* db = nullptr;
    Bare() { sqlite3_open(site().path.toUtf8().constData(), &db); }
    ~Bare() { sqlite3_close(db); }
};

// ---- patient search by name on the admission screen

const char* kName = "Weiß";

void BM_AdmissionSearch(benchmark::State& state)
{
    hemora::gDbArt = QStringLiteral("ACCESS");
    hemora::gDbName = site().path;
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    using S = hemora::IAdmissionScreen;
    for (auto _ : state) {
        screen.setFieldText(S::Field::Tname, QString::fromUtf8(kName));
        screen.search();
        benchmark::DoNotOptimize(screen.gridRowCount(S::Grid::PatDat));
    }
}
BENCHMARK(BM_AdmissionSearch)->Unit(benchmark::kMillisecond);

void BM_AdmissionSearchFloor(benchmark::State& state)
{
    Bare b;
    const std::string term = std::string(kName) + "%";
    for (auto _ : state) {
        bare(b.db, "SELECT * FROM patein WHERE aktiv = -1 AND name LIKE ? ORDER BY name, vorname", {term});
        bare(b.db, "SELECT * FROM patstamm WHERE aktiv = -1 AND name LIKE ? ORDER BY name, vorname", {term});
    }
}
BENCHMARK(BM_AdmissionSearchFloor)->Unit(benchmark::kMillisecond);

// ---- the assignment's stock search

void BM_StockSearch(benchmark::State& state)
{
    auto db = hemora::db::Database::openSqlite(site().path);
    KonsZuweisSearch q;
    q.pnr = site().pnr;
    q.bart = QStringLiteral("EK");
    q.products = {QStringLiteral("EK")};
    q.patBgr = QStringLiteral("A +");
    q.konsBgr = QStringLiteral("A +");
    q.tickedAlternatives = {QStringLiteral("0 +")};
    for (auto _ : state) {
        const KonsZuweisQuery built = buildStockQuery(q);
        auto rs = db.query(built.sql, built.params);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_StockSearch)->Unit(benchmark::kMillisecond);

void BM_StockSearchFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = site().pnr.toStdString();
    for (auto _ : state)
        bare(b.db, "SELECT * FROM blutban1 WHERE (stat IS NULL OR stat = ' ' OR stat = '') AND (NPNR IS NULL OR NPNR <> ?) "
                   "AND bart = ? AND (bgr LIKE ? OR bgr LIKE ?) AND AKTIV = -1",
             {pnr, "EK", "A +%", "0 +%"});
}
BENCHMARK(BM_StockSearchFloor)->Unit(benchmark::kMillisecond);

// ---- a patient's readings and requests, as the blood-group and crossmatch screens load them

void BM_PatientHistory(benchmark::State& state)
{
    auto db = hemora::db::Database::openSqlite(site().path);
    const hemora::db::Params keys{site().pnr, site().aufnahme};
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM rohdata WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM konsbew WHERE pnr = ? AND aufnahme = ?"), keys));
    }
}
BENCHMARK(BM_PatientHistory)->Unit(benchmark::kMillisecond);

void BM_PatientHistoryFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = site().pnr.toStdString(), auf = site().aufnahme.toStdString();
    for (auto _ : state) {
        bare(b.db, "SELECT * FROM rohdata WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        bare(b.db, "SELECT * FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        bare(b.db, "SELECT * FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        bare(b.db, "SELECT * FROM konsbew WHERE pnr = ? AND aufnahme = ?", {pnr, auf});
    }
}
BENCHMARK(BM_PatientHistoryFloor)->Unit(benchmark::kMillisecond);

// ---- the open blood-group work list (its statement through the program's database layer)

const char* kWorkList =
    "SELECT patbgr_a.bgr, patbgr_a.code1, patbgr_a.code2, patbgr_a.intpatbgr, patstamm.pnr, patbgr_a.aufnahme, patstamm.name, "
    "patstamm.vorname, patstamm.gdat, patstamm.geschlecht, patstamm.bgr FROM patbgr_a, patstamm WHERE patbgr_a.pnr = "
    "patstamm.pnr AND patbgr_a.aktiv = -1 AND patbgr_a.code1 <> ? AND patbgr_a.code2 = 0 AND patbgr_a.intdruck = 0 AND "
    "patstamm.aktiv = -1 ORDER BY patbgr_a.intpatbgr";

void BM_BloodGroupWorkList(benchmark::State& state)
{
    auto db = hemora::db::Database::openSqlite(site().path);
    db.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1"));
    for (auto _ : state) {
        db.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1"));
        benchmark::DoNotOptimize(db.query(QString::fromLatin1(kWorkList), {QStringLiteral("1")}).RecordCount());
    }
}
BENCHMARK(BM_BloodGroupWorkList)->Unit(benchmark::kMillisecond);

void BM_BloodGroupWorkListFloor(benchmark::State& state)
{
    Bare b;
    for (auto _ : state) {
        sqlite3_exec(b.db, "UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1", nullptr, nullptr, nullptr);
        bare(b.db, kWorkList, {"1"});
    }
}
BENCHMARK(BM_BloodGroupWorkListFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HEMORA_HOME", home.path().toLocal8Bit());
    // No window may wait for a person: dialogs answer themselves, an error stops the run.
    platform::script::begin();
    hemora::ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        fprintf(stderr, "%s\n", qPrintable(protocol));
        std::abort();
    });
    // The service slots the screens reach other folders through.
    hemora::registerScreens();
    benchmark::Initialize(&argc, argv);
    site();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
