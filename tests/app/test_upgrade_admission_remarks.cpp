// A database of the previous version: its admission remarks take the remark fields' full length
// after the upgrade, its admissions get the running-number column, and every row stays.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// Rows are written into a first-version database, the database is upgraded in place, and the same
// connection then shows that the old rows read back unchanged and that the new schema takes longer
// remarks, a running number and unique keys. The seed rows have to go in before upgradeSite, since
// only rows that lived through the upgrade can show that it keeps them.
class UpgradeAdmissionRemarks : public test::OldSiteTest {
protected:
    UpgradeAdmissionRemarks() : OldSiteTest(QStringLiteral("upadm")) {}
};

TEST_P(UpgradeAdmissionRemarks, RemarksWidenedRunningNumberAddedRowsKept)
{
    db::Database db = makeFirstVersion();
    // The comparison after the upgrade covers all 255 characters, so a remark cut short while its
    // column is widened fails the test.
    const QString full = QString(255, QLatin1Char('r'));
    db.execute(QStringLiteral("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES ('D1', 'P1', '0001', ?, -1)"), {full});
    db.execute(QStringLiteral("INSERT INTO IntAnm (Intpd, Pnr, Aufnahme, Anm, aktiv) VALUES ('I1', 'P1', '0001', ?, -1)"), {full});
    db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, TAGESNUMM, aktiv) VALUES ('A1', 'P1', '0001', 'T1', -1)"));

    setup::upgradeSite(db);
    // An ASSERT, because the statements below need the upgraded columns and tables and would only
    // add follow-on failures.
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE Intpd = 'D1'"))->toString(), full);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Anm FROM IntAnm WHERE Intpd = 'I1'"))->toString(), full);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TAGESNUMM FROM Patdat WHERE intPd = 'A1'"))->toString(), "T1");
    // The old row must hold NULL here, not an empty string or a zero.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT STAND_KST FROM Patdat WHERE intPd = 'A1'"))->isNull());

    // Longer than the 255 characters stored before the upgrade; reading the whole text back
    // catches a silent cut as well as a refused insert.
    const QString longest = QString(1024, QLatin1Char('x'));
    db.execute(QStringLiteral("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES ('D2', 'P1', '0002', ?, -1)"), {longest});
    db.execute(QStringLiteral("INSERT INTO IntAnm (Intpd, Pnr, Aufnahme, Anm, aktiv) VALUES ('I2', 'P1', '0002', ?, -1)"), {longest});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE Intpd = 'D2'"))->toString(), longest);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Anm FROM IntAnm WHERE Intpd = 'I2'"))->toString(), longest);
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE Patdat SET STAND_KST = '17' WHERE intPd = 'A1'")), 1);
    // The new tables refuse a second row of the same number.
    db.execute(QStringLiteral("INSERT INTO LFDNR4DATAVUE (LFDNR) VALUES (1)"));
    // The identical insert has just succeeded, so the repeated number is what makes this one
    // throw.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO LFDNR4DATAVUE (LFDNR) VALUES (1)")), HemoraError);
    db.execute(QStringLiteral("INSERT INTO QRMTagesnummer (LFDNR) VALUES ('BB-26-00001')"));
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO QRMTagesnummer (LFDNR) VALUES ('BB-26-00001')")), HemoraError);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeAdmissionRemarks, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
