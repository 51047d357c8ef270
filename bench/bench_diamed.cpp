// The DiaMed paths a user waits on, each beside its floor: the takeover of a result file of 500
// cards (125 admissions with open determinations, four cards each) beside 500 bare DIAERG inserts,
// each committed; and choosing a patient with eight cards on the review screen beside the bare read
// of those rows.
#include "SiteBench.h"

#include "DiaMedSimulator.h"
#include "core/Guard.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsLoad.h"
#include "serology/diamed/FrmDiErg.h"
#include "serology/diamed/frmDiaData.h"

#include <QListWidget>
#include <QPushButton>

using namespace hemora;
namespace sim = hemora::test::diamed;

namespace {

constexpr int kPatients = 125;

QString benchPnr(int i) { return QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0')); }

// The admissions the cards belong to, made once.
void admissions(db::Database& db)
{
    if (db.scalar(QStringLiteral("SELECT pnr FROM patstamm WHERE pnr = ?"), {benchPnr(0)})) return;
    const hemora::guard::SetUp ownRows(db);  // the benchmark's own rows, as the site's set-up
    db.transaction([&] {
        for (int i = 0; i < kPatients; ++i) {
            const QString pnr = benchPnr(i);
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Geschlecht, aktiv) "
                                      "VALUES (?, ?, 'GELKARTE', 'EVA', '07.03.1961', 'W', -1)"),
                       {pnr + QStringLiteral("M"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) "
                                      "VALUES (?, ?, '0001', 0, 0, 0, -1)"),
                       {pnr, pnr});
        }
    });
}

QList<sim::Card> fileCards()
{
    QList<sim::Card> cards;
    int next = 1;
    for (int i = 0; i < kPatients; ++i) {
        sim::Patient p;
        p.pnr = benchPnr(i);
        p.aufnahme = QStringLiteral("0001");
        p.surname = QStringLiteral("Gelkarte");
        cards << sim::cardsFor(p, next);
    }
    return cards;
}

void BM_Takeover500(benchmark::State& state)
{
    sitebench::useSiteGlobals();
    db::Database db = sitebench::openSite();
    admissions(db);
    QTemporaryDir folder;
    gDiaData = folder.path();
    gLogDiamed = QStringLiteral("\\BENCH_DIAMED.LOG");
    const QList<sim::Card> cards = fileCards();
    for (auto _ : state) {
        state.PauseTiming();
        db.execute(QStringLiteral("DELETE FROM DiaErg WHERE pnr LIKE 'B%'"));
        sim::writeResultFile(folder.path(), QStringLiteral("bench.txt"), cards);
        auto* takeover = new FrmDiErg;
        takeover->File1->setCurrentRow(0);
        state.ResumeTiming();
        takeover->Command1_Click();
        state.PauseTiming();
        delete takeover;
        if (QWidget* review = screens::instance(QStringLiteral("frmDiaData"))) screens::closeWindow(review);
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DiaErg WHERE pnr LIKE 'B%'"))->toInt() != cards.size())
            state.SkipWithError("the takeover stored another number of cards");
        QFile::remove(folder.filePath(QStringLiteral("bench.GEL")));
        state.ResumeTiming();
    }
}

void BM_Takeover500Floor(benchmark::State& state)
{
    sitebench::Bare b;
    const QList<sim::Card> cards = fileCards();
    for (auto _ : state) {
        state.PauseTiming();
        b.run("DELETE FROM DiaErg WHERE pnr LIKE 'F%'");
        state.ResumeTiming();
        for (const sim::Card& c : cards)
            b.run("INSERT INTO DiaErg (intdia, pnr, aufnahme, name, test, kartennr, ergebnis, e1, e2, e3, e4, e5, e6, transmit, aktiv) "
                  "VALUES (?, ?, '0001', 'GELKARTE', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, -1)",
                  {c.cardNr.toStdString(), ("F" + c.pnr.mid(1)).toStdString(), c.test.toStdString(), c.cardNr.toStdString(),
                   c.result.toStdString(), c.wells.value(0).toStdString(), c.wells.value(1).toStdString(), c.wells.value(2).toStdString(),
                   c.wells.value(3).toStdString(), c.wells.value(4).toStdString(), c.wells.value(5).toStdString()});
    }
    b.check(state);
}

void eightCards(db::Database& db)
{
    db.execute(QStringLiteral("DELETE FROM DiaErg WHERE pnr = 'C0000001'"));
    int next = 900000;
    sim::Patient p;
    p.pnr = QStringLiteral("C0000001");
    p.aufnahme = QStringLiteral("0001");
    QList<sim::Card> cards = sim::cardsFor(p, next) + sim::cardsFor(p, next);
    for (const sim::Card& c : cards)
        db.execute(QStringLiteral("INSERT INTO DiaErg (intdia, pnr, aufnahme, name, test, kartennr, ergebnis, knnr1, e1, e2, e3, e4, e5, "
                                  "e6, transmit, aktiv) VALUES (?, ?, '0001', 'ACHT', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, -1)"),
                   {c.cardNr, c.pnr, c.test, c.cardNr, c.result, c.controlNr1, c.wells.value(0), c.wells.value(1), c.wells.value(2),
                    c.wells.value(3), c.wells.value(4), c.wells.value(5)});
}

void BM_ChoosePatient(benchmark::State& state)
{
    sitebench::useSiteGlobals();
    // The DiaMed test table, as the start-up sets it.
    Module10::syspara_defaults();
    db::Database db = sitebench::openSite();
    eightCards(db);
    auto* s = qobject_cast<frmDiaData*>(screens::load(QStringLiteral("frmDiaData")));
    int row = -1;
    for (int r = 0; s && r < s->SSDBGrid2->rowCount(); ++r)
        if (s->SSDBGrid2->cell(r, QStringLiteral("pnr")).trimmed() == QLatin1String("C0000001")) row = r;
    if (row < 0) {
        state.SkipWithError("the patient is not listed");
        return;
    }
    for (auto _ : state) {
        s->SSDBGrid2->setCurrentRow(row);
        s->SSDBGRID2_Click();
        if (s->SSDBGrid1->rowCount() != 8 || !s->Command1->isEnabled()) state.SkipWithError("the cards gave no blood group");
    }
    screens::closeWindow(s);
}

void BM_ChoosePatientFloor(benchmark::State& state)
{
    sitebench::Bare b;
    for (auto _ : state)
        if (b.run("SELECT * FROM DiaErg WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND transmit = 0", {"C0000001", "0001"}) != 8)
            state.SkipWithError("the floor read another number of cards");
    b.check(state);
}

}  // namespace

int main(int argc, char** argv)
{
    return sitebench::run(argc, argv, [] {
        benchmark::RegisterBenchmark("BM_Takeover500", BM_Takeover500)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("BM_Takeover500Floor", BM_Takeover500Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("BM_ChoosePatient", BM_ChoosePatient)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ChoosePatientFloor", BM_ChoosePatientFloor)->Unit(benchmark::kMillisecond);
    });
}
