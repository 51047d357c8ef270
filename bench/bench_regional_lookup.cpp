// The case lookup in the regional patient administration's view, on a site whose own pat_view holds
// 100,000 cases, beside the bare SQLite select of the same row: the user waits on the search.
#include "BenchProgram.h"
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "hospital/Module7_hospital.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

int cases()
{
    const double scale = qEnvironmentVariableIsSet("HEMORA_BENCH_SCALE") ? qEnvironmentVariable("HEMORA_BENCH_SCALE").toDouble() : 1.0;
    return std::max(100, int(100000 * scale));
}

// The case looked up: in the middle of the view.
QString caseNumber(int i) { return QStringLiteral("%1").arg(10000000 + i, 8, 10, QLatin1Char('0')); }

struct Site : benchprogram::SiteFile {
    int target = 0;
    Site()
    {
        auto db = create();
        // The site's own view over its copy of the regional cases, as a site brings it.
        db.execute(QStringLiteral("DROP VIEW pat_view"));
        db.execute(QStringLiteral(
            "CREATE TABLE duko_cases (KHS_KH_KZ TEXT, pat_ambk TEXT, pat_az TEXT, pat_jhdt INTEGER, pat_name TEXT, "
            "pat_vorname TEXT, pat_geb_name TEXT, pat_geb_datum TEXT, pat_ges TEXT, pat_titel TEXT, pat_pid_nr TEXT, "
            "pat_auf_nr TEXT, pat_svnr_4 TEXT, pat_last_lst TEXT, pat_last_klasse INTEGER)"));
        db.execute(QStringLiteral("CREATE INDEX duko_cases_az ON duko_cases (pat_az)"));
        db.execute(QStringLiteral("CREATE VIEW pat_view AS SELECT * FROM duko_cases"));
        const int n = cases();
        target = n / 2;
        db.transaction([&] {
            for (int i = 0; i < n; ++i)
                db.execute(QStringLiteral("INSERT INTO duko_cases VALUES ('433', 'AB', ?, 19, ?, 'ANNA', '', '01.02.1960', 'W', '', ?, ?, "
                                          "'1234', 'ST1', 0)"),
                           {caseNumber(i), QStringLiteral("MUSTER"), QStringLiteral("L%1").arg(i), QStringLiteral("AB") + caseNumber(i)});
        });
        db.close();
    }
};

Site& site()
{
    static Site s;
    return s;
}

void BM_RegionalLookup(benchmark::State& state)
{
    hemora::settings::applyBuiltIns();
    hemora::gDbArt = QStringLiteral("ACCESS");
    hemora::gDbName = site().path;
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    auto db = hemora::db::Database::openSqlite(site().path);
    using S = hemora::IAdmissionScreen;
    const QString az = caseNumber(site().target);
    for (auto _ : state) {
        screen.setCaption(S::Caption::Lkislic, QString());
        Module7::get_from_duko_land_xrb(QStringLiteral("AB"), az, QString(), db);
        if (screen.caption(S::Caption::Lkislic) != QStringLiteral("L%1").arg(site().target)) state.SkipWithError("wrong case");
    }
}
BENCHMARK(BM_RegionalLookup)->Unit(benchmark::kMillisecond);

void BM_BareSqliteCaseSelect(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(site().path.toUtf8().constData(), &db);
    const char* sql = "SELECT * FROM pat_view WHERE KHS_KH_KZ = ? AND pat_ambk = ? AND pat_az = ? AND pat_jhdt = ?";
    const std::string az = caseNumber(site().target).toStdString();
    for (auto _ : state) {
        int rows = 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "433", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "AB", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, az.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, 19);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
        if (rows != 1) state.SkipWithError("wrong row count");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteCaseSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::Filled); }
