// The messages after an administration through the real writers: the supplier's queue row, the SAP
// unit finding in its outbox and the ward's goods movement of a consumed and of a lost unit.
#include "SapFixture.h"

#include "core/Proc.h"
#include "data/LookupServices.h"
#include "hospital/sap/mod_SAPMAT_bookings.h"
#include "hospital/sap/mod_rfckonbef.h"
#include "units/TransfusionMessages.h"

namespace hemora::test {
namespace {

// Sends one administered unit through the supplier queue, the unit finding and the goods movement,
// and reads the rows each leaves behind. The messages reach their writers through function
// pointers in lookupServices(), a table shared beyond this fixture: SetUp saves it and puts in the
// real writers, TearDown puts the saved one back. SetUp also stores the patient, stay, ward, unit
// and administration rows, tied together by P1, A1, K1 and EK.
struct TransfusionMessagesSap : SapTest {
    QTemporaryDir logDir;
    LookupServices saved;
    void SetUp() override
    {
        SapTest::SetUp();
        if (IsSkipped()) return;
        // The copy has to be taken before the pointers are replaced, or TearDown would restore the
        // test's own.
        saved = lookupServices();
        lookupServices().KonBefRFC = &mod_rfckonbef::KonBefRFC;
        lookupServices().ReadPatDat = &mod_rfckonbef::ReadPatDat;
        lookupServices().Write2SAPMAT_WAIA = &mod_SAPMAT::Write2SAPMAT_WAIA;
        lookupServices().Write2SAPMAT_WAIC = &mod_SAPMAT::Write2SAPMAT_WAIC;
        settings::setText(QStringLiteral("SAPMAT_SAPWERK4BLUTDEPOT"), QStringLiteral("7"));
        settings::setText(QStringLiteral("SAPMAT_SAPKOSTENSTELLE4BLUTDEPOT"), QStringLiteral("KST1"));
        settings::setText(QStringLiteral("SAPMAT_SQL_LOG_PFAD"), logDir.path() + QLatin1Char('/'));
        user(21, QStringLiteral("ab1"));
        // wannein holds date and time without a blank between them: 29 March 2026, 08:05:00.
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "wannein", "aktiv"},
            {QStringLiteral("pd1"), QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("KIS9"), QStringLiteral("2026.03.2908:05:00"), -1});
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("ST1"), -1});
        // Links the stay to its account: P1 and A1 lead to ward ST1 above, and ST1 to 4711, the
        // cost centre expected in the goods movement.
        row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("ST1"), QStringLiteral("4711"), QStringLiteral("Chir"), -1});
        row("patstamm", {"intPST", "pnr", "Name", "Bgr", "rh", "kell", "aktiv"},
            {QStringLiteral("ps1"), QStringLiteral("P1"), QStringLiteral("Muster"), QStringLiteral("A +"), QStringLiteral("CcD.ee"),
             QStringLiteral("neg"), -1});
        // K200 differs from the ward's 4711, so the charged cost centre shows which of the two was
        // used.
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern", "SAPMAT_LIEFERANTNR", "SAPMAT_KOSTENSTELLE", "SAPMAT_SAPWERK"},
            {QStringLiteral("I1"), QStringLiteral("Extern"), -1, -1, QStringLiteral("L100"), QStringLiteral("K200"), QStringLiteral("W2")});
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "BARTTYP", "KR_TEST", "EIGENBLUT", "aktiv"},
            {QStringLiteral("EK"), QStringLiteral("Erythrozyten"), QStringLiteral("BC1"), QStringLiteral("EKT"), -1, 0, -1});
        row("blutban1", {"KNR", "bart", "BGR", "rh", "KELL", "instnr", "sapmaterialnr", "AKTIV"},
            {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("ccddee"), QStringLiteral("pos"),
             QStringLiteral("I1"), QStringLiteral("M1"), -1});
        row("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veratime", "indikation", "arzt", "komplika",
                         "st_verni", "aktiv"},
            {QStringLiteral("v1"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A1"), QStringLiteral("P1"),
             QStringLiteral("2026.03.30"), QStringLiteral("09:40"), QStringLiteral("Anämie"), QStringLiteral("Dr. T"), 0, 0, -1});
    }
    void TearDown() override
    {
        // After a skip saved was never filled, and assigning it would overwrite the shared table
        // with an empty one.
        if (!IsSkipped()) lookupServices() = saved;
        SapTest::TearDown();
    }
    QStringList movements()
    {
        // Sorted by PK so that last() names the movement written last.
        return dbColumn(QStringLiteral("SELECT DATEINAME4SENDEN FROM SAPMAT_KOMMUNIKATION ORDER BY PK"));
    }
    QStringList dbColumn(const QString& sql)
    {
        QStringList out;
        const db::Recordset rs = db().query(sql);
        // Takes the first column only, and a NULL becomes an empty string.
        for (const auto& r : rs.rows()) out << r.at(0).toString();
        return out;
    }
};

TEST_P(TransfusionMessagesSap, QueueUnitFindingAndGoodsMovementsThroughTheirWriters)
{
    settings::setInteger(QStringLiteral("REDLINE_TRM"), 1);
    settings::setInteger(QStringLiteral("KONSBEFUND_TO_RFC"), 1);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    transfusion::Administration a;
    a.pnr = QStringLiteral("P1");
    a.aufnahme = QStringLiteral("A1");
    a.knr = QStringLiteral("K1");
    a.bart = QStringLiteral("EK");
    a.status = QStringLiteral("VER");
    a.lieferschein = QStringLiteral("LS1");
    a.instnr = QStringLiteral("I1");
    a.unitBgr = QStringLiteral("A +");
    a.patientFound = true;
    a.surname = QStringLiteral("Muster");
    Proc p("[frmKonsVerabreicht] Private Sub Command1_Click()");
    // supplierMessage needs the Released that release() hands to its callback, so the call stands
    // inside the lambda.
    p.release(11, [&](const Released& r) { transfusion::supplierMessage(r, p, 11, a, db()); });
    transfusion::sapUnitFinding(p, 26, a, db());
    transfusion::sapGoodsMovement(p, 26, a, db());
    EXPECT_FALSE(p.left());

    // The key joins P1, A1, EK, K1 and the stamp 20260331101500. The stamp is not the
    // administration's 2026.03.30 09:40.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT PKInt || '/' || STATUS || '/' || NEUWEREIN FROM REDLINETRM")),
              QStringList{QStringLiteral("P1A1EKK120260331101500/NEU/7")});
    const auto findings = unitFindings();
    // Stops here when nothing was written, since front() of an empty vector is undefined.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings.front().pnr, "P1");
    EXPECT_EQ(findings.front().status, 0);
    ASSERT_EQ(movements().size(), 1);
    EXPECT_TRUE(movements().last().endsWith(QLatin1String("WAIA.TXT"))) << movements().last().toStdString();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KOSTENSTELLE_BELASTUNG FROM SAPMAT_KOMMUNIKATION")), QStringList{QStringLiteral("4711")});

    // A unit of unknown whereabouts is discarded on the ward.
    a.status = QStringLiteral("UBK");
    // Only the status differs from the first call. A second row is added with WAIC in its file
    // name, and the WAIA row stays.
    transfusion::sapGoodsMovement(p, 26, a, db());
    ASSERT_EQ(movements().size(), 2);
    EXPECT_TRUE(movements().last().endsWith(QLatin1String("WAIC.TXT"))) << movements().last().toStdString();
}

HEMORA_DB_TEST_SUITE(TransfusionMessagesSap);

}  // namespace
}  // namespace hemora::test
