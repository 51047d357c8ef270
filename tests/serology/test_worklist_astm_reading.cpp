// The analyser views of the Rh-formula list and the crossmatch list read the waiting results once
// for the whole list. On a generated site with waiting results in every awkward form, each
// candidate row is listed exactly when the read of the samples per row (as the lists read them
// before) finds one.
#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/CSQLWheres.h"
#include "core/Db.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "serology/frmBgranalyse.h"
#include "support/DbFixture.h"
#include "support/NewSiteFixture.h"
#include "units/frmKrtst.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// Checks that two reads made once for a whole list, rhFormulaResultPatients and
// waitingCrossmatchResults, agree with a separate query for each candidate. SetUp builds a
// generated site, sample() plants rows that match or narrowly miss, and each test then asks both
// reads about the same candidates on db_. The separate query on the same engine decides what is
// right, so engine differences in letter case or blanks need no expected values here. Samples must
// be stored before the single read, because the test takes its result once, ahead of the comparing
// loop.
class WorklistAstmReading : public test::NewSiteTest {
protected:
    void SetUp() override
    {
        openNewSite("astmread");
        // A skip or fatal assertion inside openNewSite only returns from that function, so SetUp
        // has to look at the outcome itself before it generates data.
        if (IsSkipped() || HasFatalFailure()) return;
        generateSmallSite();
    }
    // Patient and unit number are QVariant so that a default QVariant() can store NULL. The other
    // columns are the same in each row, so a near miss differs only by the arguments passed.
    void sample(const QVariant& pnr, const QString& test, const QString& status, const QVariant& knr, int aktiv)
    {
        db_.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, BART, AKTIV, WANNEIN) "
                                   "VALUES (?, '0001', ?, ?, ?, 'EK', ?, '2026.11.3010:00:00')"),
                    {pnr, test, status, knr, aktiv});
    }

};

TEST_P(WorklistAstmReading, RhFormulaListMatchesTheReadPerPatient)
{
    const QString pattern = QStringLiteral("RHFO") + settings::text(QStringLiteral("SQL_DELI1"));
    const db::Recordset patients = db_.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 ORDER BY pnr"));
    ASSERT_GT(patients.RecordCount(), 100);
    // Waiting results of every seventh patient, and near misses of others: a trailing blank, another
    // case, another test, status or activity, no patient number.
    int i = 0;
    for (const QVariantList& r : patients.rows()) {
        const QString pnr = vb::rtrim(r.at(0).toString());
        // i goes up inside the switch expression, so the i % 11 test below sees the next value.
        // The eleventh patient takes case 3 (10 % 7) with a BGR row, then i = 11 adds a lower-case
        // rhfo row. The twenty-second takes case 0 and the extra row, which gives one patient two
        // samples.
        switch (i++ % 7) {
        case 0: sample(pnr, QStringLiteral("RHFO"), QStringLiteral("RESULT"), QVariant(), -1); break;
        case 1: sample(pnr + QLatin1Char(' '), QStringLiteral("RHFO"), QStringLiteral("RESULT"), QVariant(), -1); break;
        case 2: sample(pnr.toLower() + QStringLiteral("x"), QStringLiteral("rhfo2"), QStringLiteral("RESULT"), QVariant(), -1); break;
        case 3: sample(pnr, QStringLiteral("BGR"), QStringLiteral("RESULT"), QVariant(), -1); break;
        case 4: sample(pnr, QStringLiteral("RHFO"), QStringLiteral("SENT"), QVariant(), -1); break;
        case 5: sample(pnr, QStringLiteral("RHFO_K"), QStringLiteral("RESULT"), QVariant(), 0); break;
        default: sample(QVariant(), QStringLiteral("RHFO"), QStringLiteral("RESULT"), QVariant(), -1); break;
        }
        if (i % 11 == 0) sample(pnr, QStringLiteral("rhfo"), QStringLiteral("RESULT"), QVariant(), -1);
    }
    const QSet<QString> waiting = serology::rhFormulaResultPatients(db_, pattern);
    int listed = 0;
    for (const QVariantList& r : patients.rows()) {
        const QString pnr = vb::rtrim(r.at(0).toString());
        CSQLWheres w;
        w.Add(QStringLiteral("PNR = ?"), QString(), {pnr});
        w.Add(QStringLiteral("HEMORATEST LIKE ?"), QString(), {pattern});
        w.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
        w.Add(QStringLiteral("aktiv = -1"));
        CASTMDBWork gateway;
        const bool perRow = gateway.QueryASTMSamples(w, CSQLOrderBys(), db_).Count() > 0;
        gateway.RaiseError();
        EXPECT_EQ(waiting.contains(pnr), perRow) << pnr.toStdString();
        listed += perRow ? 1 : 0;
    }
    // Two reads that both found nothing, or everything, would agree without proving much. With the
    // minimum of 101 patients, case 0 is taken for i = 0, 7, up to 98, which makes 15 samples with
    // the exact values.
    EXPECT_GT(listed, 10);
    EXPECT_LT(listed, patients.RecordCount());
}

TEST_P(WorklistAstmReading, CrossmatchListMatchesTheCountPerReservation)
{
    // The site's units reserved for its patients, every third unit number with trailing blanks, and
    // reservations without a unit number or a patient.
    const db::Recordset stock = db_.query(QStringLiteral("SELECT knr FROM ban1old ORDER BY knr"));
    const db::Recordset patients = db_.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 ORDER BY pnr"));
    ASSERT_GT(stock.RecordCount(), 40);
    // u % 3 is 0 for u = 0, 3, 6 and so on, and those reservations get two more blanks after the
    // unit number. The loop indexes the stock up to row 39, hence the check on its size.
    for (int u = 0; u < 40; ++u)
        db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, aktiv) VALUES (?, ?, '0001', ?, 'EK', "
                                   "'RES', -1)"),
                    {QStringLiteral("U%1").arg(u), patients.rows().at(size_t(u)).at(0),
                     stock.rows().at(size_t(u)).at(0).toString() + (u % 3 ? QString() : QStringLiteral("  "))});
    db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, aktiv) VALUES ('T1', 'PX1', '0001', "
                               "'KX1  ', 'EK', 'RES', -1)"));
    db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, aktiv) VALUES ('T2', 'PX2', '0001', NULL, "
                               "'EK', 'RES', -1)"));
    db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, aktiv) VALUES ('T3', NULL, '0001', 'KX3', "
                               "'EK', 'RES', -1)"));
    // Read back after the inserts, so T1 to T3 and reservations the site already had take part
    // too. The sort only has to be fixed, so that the cases below fall on the same rows each time.
    const db::Recordset units = db_.query(QStringLiteral("SELECT Pnr, knr FROM konszu ORDER BY INTKZU"));
    ASSERT_GT(units.RecordCount(), 20);
    int i = 0;
    for (const QVariantList& r : units.rows()) {
        const QVariant pnr = r.at(0);
        // Blanks are cut here so that case 1 puts exactly one blank on the sample's side, apart
        // from those stored in the reservation.
        const QString knr = vb::rtrim(r.at(1).toString());
        switch (i++ % 6) {
        case 0: sample(pnr, QStringLiteral("KP"), QStringLiteral("RESULT"), knr, -1); break;
        case 1: sample(pnr, QStringLiteral("KP"), QStringLiteral("RESULT"), knr + QLatin1Char(' '), -1); break;
        case 2: sample(pnr, QStringLiteral("kp"), QStringLiteral("RESULT"), knr, -1); break;
        case 3: sample(pnr, QStringLiteral("KP"), QStringLiteral("OPEN"), knr, -1); break;
        case 4: sample(pnr, QStringLiteral("KP"), QStringLiteral("RESULT"), knr, 0); break;
        default: sample(QStringLiteral("OTHER"), QStringLiteral("KP"), QStringLiteral("RESULT"), knr, -1); break;
        }
    }
    // T1 stores 'KX1  ' and this sample 'KX1', so a lookup that kept the reservation's blanks
    // could miss the pair. T3 and the KX3 sample both lack a patient: in SQL a comparison with
    // NULL is never true, so two missing numbers must not count as a match.
    sample(QStringLiteral("PX1"), QStringLiteral("KP"), QStringLiteral("RESULT"), QStringLiteral("KX1"), -1);
    sample(QStringLiteral("PX2"), QStringLiteral("KP"), QStringLiteral("RESULT"), QStringLiteral(""), -1);
    sample(QVariant(), QStringLiteral("KP"), QStringLiteral("RESULT"), QStringLiteral("KX3"), -1);

    const krtst::WaitingCrossmatches waiting = krtst::waitingCrossmatchResults(db_);
    const db::Recordset rs = db_.query(QStringLiteral("SELECT Pnr, AUFNAHME, knr FROM konszu ORDER BY INTKZU"));
    int listed = 0;
    for (const QVariantList& r : rs.rows()) {
        // The unit number as the list reads it.
        const QString knr = vb::rtrim(r.at(2).isNull() ? QString() : r.at(2).toString());
        const auto n = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE PNR = ? AND HEMORATEST = 'KP' AND "
                                                 "ASTMSTATUS = 'RESULT' AND KNR = ? AND AKTIV = -1"),
                                  {r.at(0), knr});
        const bool perRow = n && n->toInt() > 0;
        EXPECT_EQ(waiting.contains(r.at(0), knr), perRow) << r.at(0).toString().toStdString() << " " << knr.toStdString();
        listed += perRow ? 1 : 0;
    }
    // Keeps the comparison from passing on empty reads. The 43 reservations added above are enough
    // to reach case 0 eight times (i = 0, 6, up to 42), and PX1 has a sample of its own.
    EXPECT_GT(listed, 3);
    EXPECT_LT(listed, rs.RecordCount());
}

INSTANTIATE_TEST_SUITE_P(Engines, WorklistAstmReading, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const testing::TestParamInfo<DbEngine>& i) { return i.param == DbEngine::SQLite ? "SQLite" : "Odbc"; });

}  // namespace
