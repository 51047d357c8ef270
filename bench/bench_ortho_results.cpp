// The AutoVue result file a user waits on, each beside its floor: the import of a file of 2,000
// patients with ten readings each (the simulator's answer) beside a bare read of its bytes that
// finds its record ends; and one patient's readings put on the blood-group screen beside a bare
// scan of the lists for that patient's results.
#include "BenchProgram.h"

#include "AutoVueSimulator.h"
#include "controls/vlxBgrDetail.h"
#include "instruments/ortho/Schnittstelle.h"
#include "serology/frmBgranalyse.h"

#include <QFile>

using namespace hemora;
namespace sim = hemora::test::autovue;

namespace {

constexpr int kPatients = 2000;

struct ResultFile {
    QTemporaryDir dir;
    QString path;
    ResultFile()
    {
        std::vector<sim::OrderFile> orders(1);
        for (int i = 0; i < kPatients; ++i) {
            sim::Patient p;
            p.p.fields = QStringList{"P", "1", QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'))};
            p.orders.push_back({QStringList{"O", "1", p.p.fields.at(2), "", "AV_BGAK"}});
            orders[0].patients.push_back(p);
        }
        sim::Setup setup;
        setup.results = [](const QString&, const QString&) {
            return QList<sim::ResultTest>{{QStringLiteral("ABO"), QStringLiteral("BLUTGRUPPE"),
                                           {{1, "40"}, {2, "0"}, {3, "40"}, {4, "30"}, {5, "30"}, {6, "0"}}},
                                          {QStringLiteral("SGP"), QStringLiteral("SERUM"), {{1, "0"}, {2, "30"}, {3, "0"}, {4, "0"}}}};
        };
        path = dir.filePath(QStringLiteral("lauf.upl"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(sim::resultBytes(orders, setup));
    }
};

ResultFile& resultFile()
{
    static ResultFile file;
    return file;
}

void BM_Import2000(benchmark::State& state)
{
    const QString path = resultFile().path;
    for (auto _ : state) {
        if (!Schnittstelle::Import_from_Ortho(path) || Schnittstelle::AV_ResCount != kPatients * 10)
            state.SkipWithError("the file did not read whole");
    }
}
BENCHMARK(BM_Import2000)->Unit(benchmark::kMillisecond);

void BM_Floor_ReadBytes(benchmark::State& state)
{
    const QString path = resultFile().path;
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes.count('\r'));
    }
}
BENCHMARK(BM_Floor_ReadBytes)->Unit(benchmark::kMillisecond);

struct Screen {
    benchprogram::SiteFile site;
    db::Database db;
    frmBgranalyse* screen = nullptr;
    Screen()
    {
        db = site.create();
        db.execute(QStringLiteral("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES "
                                  "(1, 'ABO', 'BLUTGRUPPE', 'BLUGR', 'DE'), (2, 'SGP', 'SERUM', 'SERUM', 'DE')"));
        screen = new frmBgranalyse;
        screen->dbBgr = db::Database::openSqlite(site.path);
        Schnittstelle::Import_from_Ortho(resultFile().path);
        for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i) Schnittstelle::AV_Patient[i].PatNr = Schnittstelle::AV_Patient[i].Pnr;
    }
};

Screen& screen()
{
    static Screen s;
    return s;
}

void BM_SetFileResultsOnePatient(benchmark::State& state)
{
    Screen& s = screen();
    const QString patNr = Schnittstelle::AV_Patient[kPatients / 2].PatNr;
    for (auto _ : state) {
        s.screen->setFileResults(patNr, QStringLiteral("0001"));
        if (s.screen->vlxKT_BGErg[0]->cellValue(0) != QLatin1String("++++")) state.SkipWithError("the readings did not land");
    }
}
BENCHMARK(BM_SetFileResultsOnePatient)->Unit(benchmark::kMillisecond);

void BM_Floor_ScanLists(benchmark::State& state)
{
    screen();
    const QString patNr = Schnittstelle::AV_Patient[kPatients / 2].PatNr;
    for (auto _ : state) {
        QString key;
        for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i)
            if (Schnittstelle::AV_Patient[i].PatNr == patNr) key = Schnittstelle::AV_Patient[i].Pnr;
        int found = 0;
        for (int i = 1; i <= Schnittstelle::AV_ResCount; ++i)
            if (Schnittstelle::AV_Result[i].Pnr == key) ++found;
        if (found != 10) state.SkipWithError("the scan found other results");
    }
}
BENCHMARK(BM_Floor_ScanLists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchprogram::run(argc, argv, benchprogram::Slots::None); }
