// One barcode lookup on the issue screen (a scanned number against an issue list of 2,000 rows and
// a stock of 20,000 units: number check, product check, several-patients check, the list row, the
// last crossmatch, the autologous questions) beside the bare statements it runs, so the screen's
// overhead shows as a ratio.
#include "BenchProgram.h"
#include "core/Guard.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/MDIForm1_menus.h"
#include "core/Settings.h"
#include "units/frmKonsAusgabe.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

int scaled(int n)
{
    const double scale = qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("1")).toDouble();
    return std::max(10, static_cast<int>(n * std::min(1.0, scale * 100)));
}

QString unitNr(int i) { return QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0')); }

struct Site {
    benchprogram::SiteFile file;
    hemora::db::Database db;
    int stock = scaled(20000), listed = scaled(2000);
    Site()
    {
        qputenv("HEMORA_HOME", file.dir.path().toLocal8Bit());
        db = file.create();
        hemora::settings::applyBuiltIns();
        hemora::settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        hemora::gDbArt = "ACCESS";
        hemora::gDbName = file.path;
        hemora::gWorkstation = QStringLiteral("BENCH");
        // The site's rows, written as its set-up.
        const hemora::guard::SetUp setUp(db);
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, EIGENBLUT, CHB, slen, aktiv) "
                                      "VALUES ('EK', 'Erythrozytenkonzentrat', 42, 1, 0, 0, 10, -1)"));
            for (int i = 0; i < stock; ++i) {
                const QString knr = unitNr(i), pnr = QStringLiteral("P%1").arg(i % 400);
                const bool ready = i < listed;
                db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, stat, Pnr, AUFNAHME, AKTIV) "
                                          "VALUES (?, ?, 'EK', 'A +', '2030.04.20', ?, ?, ?, -1)"),
                           {QStringLiteral("EK") + knr, knr, ready ? QStringLiteral("BER") : QStringLiteral("FREI"),
                            ready ? pnr : QString(""), ready ? QStringLiteral("0001") : QString("")});
                if (!ready) continue;
                db.execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, "
                                          "Gdat, PatBgr, opdatum, CompName, Abldatum) VALUES (?, ?, '0001', ?, 'EK', 'A +', 'Name', "
                                          "'Vorname', 'W', '1950.01.01', 'A +', '-', 'BENCH', '2030.04.20')"),
                           {pnr + knr, pnr, knr});
                db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadat, wannein, aktiv) "
                                          "VALUES (?, ?, '0001', ?, 'EK', 'JA', '30.03.2026', '2026.03.3009:00:00', -1)"),
                           {pnr + knr, pnr, knr});
            }
        });
    }
};

Site& site()
{
    static Site s;
    return s;
}

void BM_BarcodeLookup(benchmark::State& state)
{
    Site& s = site();
    hemora::gIssueByBarcode = 1;
    hemora::gIssueEntryMode = QStringLiteral("BC");
    frmKonsAusgabe screen;
    screen.show();
    screen.Form_Load();
    // The list stands as filled: the rebuild is a benchmark of its own.
    screen.Timer1()->stop();
    auto* field = screen.findChild<QLineEdit*>(QStringLiteral("txt_knr"));
    auto* pnr = screen.findChild<QLabel*>(QStringLiteral("L_PNR"));
    int i = 0;
    for (auto _ : state) {
        field->setText(unitNr((i++ * 7) % s.listed));
        screen.txt_knr_LostFocus();
        if (pnr->text().isEmpty()) state.SkipWithError("unit not found");
    }
    screen.Form_Unload();
}
BENCHMARK(BM_BarcodeLookup)->Unit(benchmark::kMillisecond);

// The statements the lookup needs, bare: the stock rows of the number, the crossmatches, the list
// row, the crossmatch of the row, the product and the patient's reserved units.
void BM_BareLookupStatements(benchmark::State& state)
{
    Site& s = site();
    int i = 0;
    for (auto _ : state) {
        const QString knr = unitNr((i++ * 7) % s.listed);
        s.db.query(QStringLiteral("select KNR, bart from blutban1 where KNR = ? order by bart"), {knr});
        s.db.query(QStringLiteral("select knr from kr_anal where knr = ? and bart = 'EK' and aktiv = -1"), {knr});
        const hemora::db::Recordset row =
            s.db.query(QStringLiteral("SELECT * FROM blutaust WHERE COALESCE(Name, '') <> '***' AND KNR = ? AND Bart = 'EK'"), {knr});
        if (row.isEOF()) state.SkipWithError("unit not found");
        const QString p = row.text(QStringLiteral("Pnr"));
        s.db.query(QStringLiteral("SELECT anadat, wannein FROM kr_anal WHERE bart = 'EK' AND pnr = ? AND knr = ? AND aufnahme = '0001' "
                                  "AND aktiv = -1 ORDER BY wannein"),
                   {p, knr});
        s.db.query(QStringLiteral("SELECT blutart, EIGENBLUT FROM blutart WHERE aktiv = -1"));
        s.db.query(QStringLiteral("SELECT bart FROM blutban1 WHERE pnr = ? AND (stat = 'RES' OR stat = 'BER')"), {p});
    }
}
BENCHMARK(BM_BareLookupStatements)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::Filled); }
