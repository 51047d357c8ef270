// The unit history rebuild of the stock list ("KONSHIST") over a stock of 5,000 units and an issue
// list of 500 rows, beside the bare statements its passes run row by row (the same reads, inserts,
// updates and deletes straight on the connection, without the writers and the error handler), so
// what the user waits on shows as a ratio. The report's print is not part of it.
#include "BenchProgram.h"
#include "core/Guard.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "units/UnitHistory.h"

#include <QDate>

namespace {

constexpr int kUnits = 5000;
// Entry i names unit i * 3 + 3, so the last one (i = 499) is unit 1500. The list must stay short
// enough for that number to be below kUnits.
constexpr int kIssueList = 500;

// Each call of a benchmark function builds its own filled site before the timed loop, so both
// benchmarks start from the same rows. db is declared after file and is therefore destroyed before
// it.
struct HistorySite {
    benchprogram::SiteFile file;
    hemora::db::Database db;
    int expectedRows = 0;
    HistorySite()
    {
        db = file.create();
        hemora::settings::applyBuiltIns();
        hemora::gDbArt = QStringLiteral("ACCESS");
        hemora::gDbName = file.path;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
        // The history the benchmark reads is written as a site's set-up.
        const hemora::guard::SetUp setUp(db);
        // One transaction for the whole stock: on SQLite each of these many thousand inserts would
        // otherwise be a commit of its own.
        db.transaction([&] {
            // S0 to S19 are the same values that patient() hands out through i % 20, so each
            // station found for a patient has its account row here.
            for (int s = 0; s < 20; ++s)
                db.execute(QStringLiteral("INSERT INTO konten (stat, konto, AbtName, aktiv) VALUES (?, ?, ?, -1)"),
                           {QStringLiteral("S%1").arg(s), QStringLiteral("K%1").arg(s), QStringLiteral("Abteilung %1").arg(s)});
            // Writes the two rows the later passes look up by pnr: patstamm for the name, Pat_stat
            // for the station. Patient 45, for example, gets station S5.
            const auto patient = [&](const QString& pnr, int i) {
                db.execute(QStringLiteral("INSERT INTO patstamm (pnr, Name, Vorname, Bgr, aktiv) VALUES (?, ?, 'Vorname', 'A +', -1)"),
                           {pnr, QStringLiteral("Name %1").arg(i)});
                db.execute(QStringLiteral("INSERT INTO Pat_stat (pnr, Aufnahme, stat, aktiv) VALUES (?, '1', ?, -1)"),
                           {pnr, QStringLiteral("S%1").arg(i % 20)});
            };
            for (int i = 0; i < kUnits; ++i) {
                const QString knr = QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
                // Every third unit has a patient: 1,667 of the 5,000.
                const bool held = i % 3 == 0;
                const QString pnr = held ? QStringLiteral("P%1").arg(i) : QString("");
                // 150 is a multiple of 3, so AUS falls on held units alone: 0, 150 and so on to
                // 4950, which makes 34, and leaves 1,633 as BER.
                const QString stat = !held ? QString("") : i % 150 == 0 ? QStringLiteral("AUS") : QStringLiteral("BER");
                db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, rh, KELL, stat, Pnr, AUFNAHME, abldat, ABLDATUM, AKTIV) "
                                          "VALUES (?, ?, 'EK', 'A +', 'CcDee', 'K-', ?, ?, ?, '2027.01.01', '01.01.2027', -1)"),
                           {QStringLiteral("EK") + knr, knr, stat, pnr, held ? QStringLiteral("1") : QString("")});
                // A unit without a patient gets no patient rows and no kr_anal row.
                if (!held) continue;
                patient(pnr, i);
                db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Anadat, Wannein, aktiv) "
                                          "VALUES (?, ?, '1', ?, 'EK', 'JA', ?, '', ?, -1)"),
                           {pnr + knr, pnr, knr, today, today + QStringLiteral("08:00:00")});
            }
            // Units held for one patient and on the issue list for another.
            for (int i = 0; i < kIssueList; ++i) {
                // i = 0 gives U00003, which blutban1 holds for P3 while the list names Q0. Some
                // entries meet an AUS unit, as i = 49 does with U00150.
                const QString knr = QStringLiteral("U%1").arg(i * 3 + 3, 5, 10, QLatin1Char('0'));
                const QString pnr = QStringLiteral("Q%1").arg(i);
                patient(pnr, i);
                db.execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, opdatum) VALUES (?, ?, '1', ?, 'EK', 'A +', '')"),
                           {knr + pnr, pnr, knr});
            }
        });
        // The NULL test is needed because stat <> 'AUS' is not true for a NULL stat, which would
        // drop such rows from the count.
        const auto left = db.scalar(QStringLiteral("SELECT COUNT(*) FROM blutban1 WHERE stat <> 'AUS' OR stat IS NULL"));
        // With the stock above this is 5,000 - 34 + 500 = 5,466: each unit that is not AUS, plus
        // one further row for each issue list entry.
        expectedRows = (left ? left->toInt() : 0) + kIssueList;
    }
};

void BM_UnitHistoryRebuild(benchmark::State& state)
{
    HistorySite site;
    // As the stock list runs it: one unit of work holding the table (on SQLite every writer of the site).
    for (auto _ : state) hemora::stock::rebuild(site.db);
    // Checked once after the loop, outside the timing. A row with a patient counts when its name
    // was filled in, so a skipped name pass fails here as well as a wrong number of rows.
    const auto rows = site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM kons_gesamt_info WHERE name IS NOT NULL OR pnr = ''"));
    if (!rows || rows->toInt() != site.expectedRows) state.SkipWithError("wrong rebuild");
}
BENCHMARK(BM_UnitHistoryRebuild)->Unit(benchmark::kMillisecond);

// The floor: per row the statements the passes need, bound and run on the connection.
void BM_BareUnitHistoryStatements(benchmark::State& state)
{
    HistorySite site;
    auto& db = site.db;
    for (auto _ : state) {
        // Each pass starts from an empty table; otherwise the rows of the previous pass would be
        // added to and the final count would be too high.
        db.execute(QStringLiteral("DELETE FROM kons_gesamt_info"));
        const auto units = db.query(QStringLiteral("SELECT KNR, bart, Pnr, AUFNAHME, BGR, rh, KELL, stat, abldat, ABLDATUM FROM blutban1 WHERE aktiv = -1"));
        int n = 0;
        for (const auto& r : units.rows()) {
            // The key comes first and the ten columns of the query follow in their order, so the
            // SELECT above and the column list below must change together.
            QVariantList v{QStringLiteral("K%1").arg(n++)};
            for (const QVariant& c : r) v << c.toString();
            db.execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, pnr, aufnahme, bgr, rh, kell, stat, abldat, abldatum) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       v);
        }
        for (const auto& r : units.rows()) {
            if (r.at(2).toString().isEmpty()) continue;
            // Read in the order of Wannein, so with several rows for a unit the latest one is
            // written last and stays.
            const auto kr = db.query(QStringLiteral("SELECT pnr, Aufnahme, KR_OK, Anadat, Anadatum FROM kr_anal WHERE aktiv = -1 AND knr = ? AND bart = ? ORDER BY Wannein"),
                                     {r.at(0), r.at(1)});
            for (const auto& k : kr.rows())
                db.execute(QStringLiteral("UPDATE kons_gesamt_info SET kr_anal_kr_ok = ?, kr_anal_anadat = ?, kr_anal_anadatum = ? "
                                          "WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ?"),
                           {k.at(2), k.at(3), k.at(4), r.at(0), r.at(1), r.at(2), r.at(3)});
        }
        const auto list = db.query(QStringLiteral("SELECT KNR, Bart, Pnr, Aufnahme, Bgr, opdatum FROM blutaust"));
        for (const auto& r : list.rows()) {
            // The results of this query and the next are dropped; they are run for the cost of the
            // reads.
            db.query(QStringLiteral("SELECT Pnr, AUFNAHME, rh, KELL, abldat, ABLDATUM FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {r.at(0), r.at(1)});
            db.query(QStringLiteral("SELECT stat FROM Pat_stat WHERE pnr = ? AND aktiv = -1"), {r.at(2)});
            // n runs on from the units, so the list's keys are B5000 to B5499.
            db.execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, pnr, aufnahme, bgr, stat, kr_anal_kr_ok) VALUES (?, ?, ?, ?, ?, ?, 'BER', 'JA')"),
                       {QStringLiteral("B%1").arg(n++), r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)});
            // The pnr in the condition keeps this to the row just inserted: for U00003 it reaches
            // the row of Q0 and leaves that of P3 alone.
            db.execute(QStringLiteral("UPDATE kons_gesamt_info SET blutaust_opdatum = ? WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ?"),
                       {r.at(5).toString(), r.at(0), r.at(1), r.at(2), r.at(3)});
        }
        // The passes below read these columns by position: 0 is the key, 1 knr, 2 bart, 3 pnr, 4
        // aufnahme, 5 stat, 6 station. A new column belongs at the end.
        const QString rowsSql = QStringLiteral("SELECT int_gesamtinfo, knr, bart, pnr, aufnahme, stat, station FROM kons_gesamt_info");
        const auto held = db.query(rowsSql + QStringLiteral(" WHERE stat = 'BER' OR stat = 'BEE'"));
        for (const auto& r : held.rows())
            db.query(QStringLiteral("SELECT KR_OK FROM kr_anal WHERE aktiv = -1 AND knr = ? AND bart = ? AND pnr = ? AND Aufnahme = ?"),
                     {r.at(1), r.at(2), r.at(3), r.at(4)});
        const auto rows1 = db.query(rowsSql);
        for (const auto& r : rows1.rows()) {
            if (r.at(3).toString().isEmpty()) continue;
            const auto st = db.query(QStringLiteral("SELECT stat FROM Pat_stat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {r.at(3), r.at(4)});
            if (!st.isEOF()) db.execute(QStringLiteral("UPDATE kons_gesamt_info SET station = ? WHERE int_gesamtinfo = ?"), {st.text(QStringLiteral("stat")), r.at(0)});
        }
        // Queried again because the pass before has just written station, which rows1 was read too
        // early to hold.
        const auto rows2 = db.query(rowsSql);
        for (const auto& r : rows2.rows()) {
            if (r.at(6).toString().isEmpty()) continue;
            const auto k = db.query(QStringLiteral("SELECT Konto, AbtName FROM konten WHERE stat = ?"), {r.at(6)});
            // A station without an account gets empty strings rather than being skipped.
            db.execute(QStringLiteral("UPDATE kons_gesamt_info SET abtname = ?, konto = ? WHERE int_gesamtinfo = ?"),
                       {k.isEOF() ? QString("") : k.text(QStringLiteral("AbtName")), k.isEOF() ? QString("") : k.text(QStringLiteral("Konto")), r.at(0)});
        }
        // The expected count leaves no room for rows lost in this pass, so its deletes must find
        // nothing to remove.
        const auto sorted = db.query(rowsSql + QStringLiteral(" ORDER BY pnr, aufnahme"));
        for (const auto& r : sorted.rows())
            if (!r.at(3).toString().isEmpty())
                db.execute(QStringLiteral("DELETE FROM kons_gesamt_info WHERE knr = ? AND kr_anal_pnr = ?"), {r.at(1), r.at(3)});
        // Takes out the 34 AUS units. The list's row for such a unit stays, since it was inserted
        // as BER.
        db.execute(QStringLiteral("DELETE FROM kons_gesamt_info WHERE stat = 'AUS'"));
        // Read after the delete, so no names are looked up for rows that are gone.
        const auto rows3 = db.query(rowsSql);
        for (const auto& r : rows3.rows()) {
            if (r.at(3).toString().isEmpty()) continue;
            const auto ps = db.query(QStringLiteral("SELECT Name, vorname, BGR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {r.at(3)});
            if (!ps.isEOF())
                db.execute(QStringLiteral("UPDATE kons_gesamt_info SET name = ?, vorname = ?, patbgr = ? WHERE int_gesamtinfo = ?"),
                           {ps.text(QStringLiteral("Name")), ps.text(QStringLiteral("vorname")), ps.text(QStringLiteral("BGR")), r.at(0)});
        }
    }
    // Counts every row, with or without a name, and expects the same 5,466 as the rebuild.
    const auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM kons_gesamt_info"));
    if (!rows || rows->toInt() != site.expectedRows) state.SkipWithError("wrong floor");
}
BENCHMARK(BM_BareUnitHistoryStatements)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchprogram::run(argc, argv, benchprogram::Slots::None);
}
