// The admission screen's local search on a patient master of 100,000 rows, beside the bare SQLite
// statement it runs, so the screen's share (statement building, grid fill) shows as a ratio.
#include "BenchProgram.h"
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kPatients = 100000;
// The surnames of benchprogram::surname: "PAAB" matches 26 of them.
const char* kTerm = "PAAB";
constexpr int kMatches = 26;

struct Site : benchprogram::SiteFile {
    Site()
    {
        auto db = create();
        db.transaction([&] {
            for (int i = 0; i < kPatients; ++i)
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Bgr, Geschlecht, svnr, aktiv) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                           {QString::number(i), QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')),
                            benchprogram::surname(i), benchprogram::surname(i % 97), QStringLiteral("01.02.1970"),
                            QStringLiteral("A +"), QStringLiteral("M"), QString::number(i)});
        });
        db.close();
    }
};

Site& site()
{
    static Site s;
    return s;
}

void BM_AdmissionLocalSearch(benchmark::State& state)
{
    hemora::settings::applyBuiltIns();
    hemora::gDbArt = QStringLiteral("ACCESS");
    hemora::gDbName = site().path;
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    using S = hemora::IAdmissionScreen;
    for (auto _ : state) {
        screen.setFieldText(S::Field::Tname, QString::fromLatin1(kTerm));
        screen.search();
        if (screen.gridRowCount(S::Grid::PatDat) != kMatches) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_AdmissionLocalSearch)->Unit(benchmark::kMillisecond);

void BM_BareSqliteSearch(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(site().path.toUtf8().constData(), &db);
    const char* sql = "SELECT * FROM patein WHERE aktiv = -1 AND (vorname IS NULL OR vorname NOT IN ('@K1', '@K2', '@K3', "
                      "'@K4')) AND name LIKE ? ORDER BY name, vorname";
    const char* master = "SELECT * FROM patstamm WHERE aktiv = -1 AND (vorname IS NULL OR vorname NOT IN ('@K1', '@K2', "
                         "'@K3', '@K4')) AND name LIKE ? ORDER BY name, vorname";
    const std::string term = std::string(kTerm) + "%";
    for (auto _ : state) {
        int rows = 0;
        for (const char* s : {sql, master}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, s, -1, &st, nullptr);
            sqlite3_bind_text(st, 1, term.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                ++rows;
            }
            sqlite3_finalize(st);
        }
        if (rows != kMatches) state.SkipWithError("wrong row count");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The service slots the admission reaches other folders through.
    return benchprogram::run(argc, argv, benchprogram::Slots::Filled);
}
