// One full store of an admission (ward, day number, admission row, persons, diagnosis, the master
// key lookup, in one unit of work) beside the bare SQLite inserts of the same rows, so the store's
// share (reading the screen, the writers' checks and logs) shows as a ratio.
#include "BenchProgram.h"
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "patients/Module6_store.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct StoreSite : benchprogram::SiteFile {
    StoreSite()
    {
        auto db = create();
        db.execute(QStringLiteral("INSERT INTO konten (konto, stat, aktiv) VALUES ('K1', 'STAT1', -1)"));
        db.close();
    }
};

StoreSite& storeSite()
{
    static StoreSite s;
    return s;
}

void BM_AdmissionStore(benchmark::State& state)
{
    using S = hemora::IAdmissionScreen;
    hemora::settings::applyBuiltIns();
    hemora::settings::setInteger(QStringLiteral("PAT_LFDNR"), 1);
    hemora::gDbArt = QStringLiteral("ACCESS");
    hemora::gDbName = storeSite().path;
    hemora::gUserCode = QStringLiteral("12");
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    screen.setFieldText(S::Field::Tname, QStringLiteral("BENCH"));
    screen.CNeuaufnahme_Click();
    screen.setFieldText(S::Field::vorname, QStringLiteral("EVA"));
    screen.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
    screen.setFieldText(S::Field::Arzt_0, QStringLiteral("DR. WEISS"));
    screen.setFieldText(S::Field::Arzt_1, QStringLiteral("SR. ANNA"));
    screen.setFieldText(S::Field::TDiagnose, QStringLiteral("Hüft-TEP"));
    int n = 0;
    for (auto _ : state) {
        // Each store on a patient of its own, at most 999 a day as the daily counter allows.
        if (++n > 999) {
            state.SkipWithError("more stores than day numbers");
            break;
        }
        screen.setCaption(S::Caption::LPnr, QStringLiteral("B%1").arg(n, 7, 10, QLatin1Char('0')));
        QString bgr = QStringLiteral(" "), cross = QStringLiteral("0");
        short abbruch = 0;
        if (!Module6::datawrite(bgr, cross, QStringLiteral("12,5"), QString(), QString(), QString(), QString(), abbruch,
                                screen.database()))
            state.SkipWithError("store failed");
    }
}
BENCHMARK(BM_AdmissionStore)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BareSqliteAdmissionRows(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(storeSite().path.toUtf8().constData(), &db);
    const char* statements[] = {
        "INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, Werein, Wannein, aktiv) VALUES (?1, ?2, '0001', 'STAT1', 12, 'w', -1)",
        "UPDATE lfdnr SET LFDNR = ?1 WHERE aktiv = -1",
        "UPDATE Patdat SET aktiv = 0 WHERE pnr = ?2 AND aufnahme = '0001'",
        "INSERT INTO Patdat (intPd, pnr, Aufnahme, TAGESNUMM, HB, aktiv) VALUES (?1, ?2, '0001', ?1, 12.5, -1)",
        "UPDATE Patdat SET aktiv = 0 WHERE pnr = ?2 AND aufnahme = '0001' AND intpd <> ?1",
        "INSERT INTO anf_pers (pnr, Aufnahme, anf_pers, aktiv) VALUES (?2, '0001', 'DR. WEISS', -1)",
        "INSERT INTO abn_pers (pnr, Aufnahme, abn_pers, aktiv) VALUES (?2, '0001', 'SR. ANNA', -1)",
        "INSERT INTO Diagnose (INTPD, pnr, Aufnahme, Diagnose) VALUES (?1, ?2, '0001', 'Hüft-TEP')",
        "SELECT intpst FROM patstamm WHERE pnr = ?2 AND aktiv = -1",
    };
    int n = 0;
    for (auto _ : state) {
        const std::string key = "X" + std::to_string(++n), pnr = "C" + std::to_string(n);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const char* sql : statements) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, pnr.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {}
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteAdmissionRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The admission's log files go to a folder of the run's own.
    QTemporaryDir home;
    qputenv("HEMORA_HOME", home.path().toLocal8Bit());
    hemora::gLogPatdat = QStringLiteral("\\PATDAT.LOG");
    hemora::gLogPatstamm = QStringLiteral("\\PATSTAMM.LOG");
    // The day label prints from the program's templates.
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR);
    // The service slots the admission reaches other folders through.
    return benchprogram::run(argc, argv, benchprogram::Slots::Filled);
}
