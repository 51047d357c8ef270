// The heparin screen's old-findings search over 100,000 findings (one per patient, each patient
// with a current admission), beside the bare statement run on the screen's own connection, so the
// screen's share (name normalising, filling and sorting the list) shows as a ratio.
// HEMORA_BENCH_SCALE below 0.01 (the suite's run) takes 2,000 findings.
#include "BenchProgram.h"
#include "app/SiteSchema.h"
#include "controls/ListView.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "serology/frmHepaFunktion.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The surnames of benchprogram::surname: "PAAB" matches 26 of them.
const char* kTerm = "PAAB";
constexpr int kMatches = 26;

int findings()
{
    return qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("0.01")).toDouble() < 0.01 ? 2000 : 100000;
}

struct Site : benchprogram::SiteFile {
    Site()
    {
        auto db = create();
        db.transaction([&] {
            for (int i = 0; i < findings(); ++i) {
                const QString pnr = QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'));
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Bgr, Geschlecht, aktiv) "
                                          "VALUES (?, ?, ?, ?, '01.02.1970', 'A +', 'M', -1)"),
                           {pnr, pnr, benchprogram::surname(i), benchprogram::surname(i % 97)});
                db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr, pnr});
                db.execute(QStringLiteral("INSERT INTO HEPA_BEFUN (INTHEPA, pnr, Aufnahme, s_ERGEBNIS, werein, wannein, aktiv) "
                                          "VALUES (?, ?, '0001', 'negativ', 1, '2024.01.0110:00:00', -1)"),
                           {pnr, pnr});
            }
        });
        db.close();
    }
};

Site& site()
{
    static Site s;
    return s;
}

frmHepaFunktion& screen()
{
    static frmHepaFunktion* s = [] {
        hemora::settings::applyBuiltIns();
        hemora::gDbArt = QStringLiteral("ACCESS");
        hemora::gDbName = site().path;
        auto* w = new frmHepaFunktion;
        w->Form_Load();
        return w;
    }();
    return *s;
}

void BM_HeparinOldFindingsSearch(benchmark::State& state)
{
    frmHepaFunktion& s = screen();
    for (auto _ : state) {
        // The list keeps its entries for the window's life: each round starts from an empty one.
        s.ListView1->clear();
        s.Text16->setText(QString::fromLatin1(kTerm).toLower());
        s.CSuchen_Click();
        if (s.ListView1->rowCount() != kMatches) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_HeparinOldFindingsSearch)->Unit(benchmark::kMillisecond);

void BM_BareStatementSameConnection(benchmark::State& state)
{
    frmHepaFunktion& s = screen();
    for (auto _ : state) {
        const hemora::db::Recordset rs =
            serology::haemostasis::searchOldFindings(s.db, QStringLiteral("hepa_befun"), QString::fromLatin1(kTerm), QString());
        if (rs.RecordCount() != kMatches) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_BareStatementSameConnection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::None); }
