// The analyser step of the assignment's "Weiter" for one patient with ten new units: the day number
// taken, ten crossmatch orders written, each a sample row and its detail row in one unit of work,
// beside the bare inserts of their twenty rows in ten units of two (the floor), so the figure is a
// ratio.
#include "BenchProgram.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "units/frmKonsZuweis.h"

#include <QLabel>

using namespace hemora;

namespace {

constexpr int kUnits = 10;
const QString kPnr = QStringLiteral("00000001");

struct OrderSite {
    benchprogram::SiteFile file;
    db::Database db;
    OrderSite()
    {
        qputenv("HEMORA_HOME", file.dir.path().toLocal8Bit());
        db = file.create();
        settings::applyBuiltIns();
        settings::setInteger(QStringLiteral("ASTM"), 1);
        settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        gDbArt = QStringLiteral("ACCESS");
        gDbName = file.path;
        gUserCode = QStringLiteral("12");
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('KP', 'XM', 'KT', -1)"));
            db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'S1', -1)"));
            db.execute(QStringLiteral("INSERT INTO blutart (blutart, KR_TEST, aktiv) VALUES ('EK', -1, -1)"));
            // The admission's day number: offered, and the scripted dialogs take it.
            db.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES (?, '0001', '2026033101', -1)"),
                       {kPnr});
            for (int i = 0; i < kUnits; ++i)
                db.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, new, aktiv) "
                                          "VALUES (?, ?, '0001', 'EK', ?, 'RES', -1, -1)"),
                           {QStringLiteral("Z%1").arg(i), kPnr, QStringLiteral("K%1").arg(i, 8, 10, QLatin1Char('0'))});
        });
    }
};

OrderSite& site()
{
    static OrderSite s;
    return s;
}

void BM_AnalyserStepTenUnits(benchmark::State& state)
{
    OrderSite& s = site();
    // The screen with the patient's request opened.
    frmKonsZuweis screen;
    screen.sPnr = kPnr;
    screen.sAufnahme = QStringLiteral("0001");
    screen.Label1->setText(QStringLiteral("Huber"));
    screen.Label2->setText(QStringLiteral("Eva"));
    screen.Label8->setText(QStringLiteral("14.07.1980"));
    for (auto _ : state) {
        // The completion clears the flags after the step: they are set again for the next round.
        state.PauseTiming();
        s.db.execute(QStringLiteral("UPDATE konszu SET new = -1"));
        state.ResumeTiming();
        Proc p("[frmKonsZuweis] Private Sub Command3_Click()");
        screen.analyserStep(p);
    }
    const auto orders = s.db.scalar(QStringLiteral("SELECT COUNT(DISTINCT KNR) FROM ASTMSampleDetail WHERE AKTIV = -1 AND KNR LIKE 'K%'"));
    if (orders.value_or(0).toInt() != kUnits) state.SkipWithError("the ten orders were not written");
}
BENCHMARK(BM_AnalyserStepTenUnits)->Unit(benchmark::kMillisecond);

void BM_Floor_TwentyRowInserts(benchmark::State& state)
{
    OrderSite& s = site();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kUnits; ++i) {
            const QString knr = QStringLiteral("F%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString stamp = QStringLiteral("2026.03.31%1").arg(round, 8, 10, QLatin1Char('0'));
            s.db.transaction([&] {
                s.db.executePassThrough(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, BART, SENDERID, "
                                                       "WEREIN, WANNEIN, KISNR, AKTIV) VALUES (?, '0001', 'KP', 'NEW', ?, 'EK', 'S1', 12, ?, "
                                                       "'2026033101', -1)"),
                                        {kPnr, knr, stamp});
                s.db.executePassThrough(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, BART, WEREIN, WANNEIN, "
                                                       "DETAILSTATUS, ASTMO, ASTMP, ASTMR, ASTMT, SENDETYP, AKTIV) VALUES (?, '0001', 'KP', ?, "
                                                       "'EK', 12, ?, 'NEW', 'O|1|2026033101^K106||^^^XM^KT', 'P|1|Huber Eva', '', '', 'B_A', -1)"),
                                        {kPnr, knr, stamp});
            });
        }
    }
}
BENCHMARK(BM_Floor_TwentyRowInserts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchprogram::run(argc, argv, benchprogram::Slots::None);
}
