// A database of an earlier version gets the products' irradiation columns and the request rows'
// serum rack; every row stays, the new columns start empty, so every request counts as not frozen.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// One product and one request go into a first-version database, which is upgraded and then read
// back before anything is written to the new columns. That order matters: the NULL checks hold
// only until the updates at the end fill the same two rows.
class UpgradeIrradiationSerumRack : public test::OldSiteTest {
protected:
    UpgradeIrradiationSerumRack() : OldSiteTest(QStringLiteral("upirr")) {}
};

TEST_P(UpgradeIrradiationSerumRack, ColumnsAddedRowsKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, aktiv) VALUES ('EK', 'Erythrozyten', -1)"));
    db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('P1', '0001', 'EK', 2, 1, -1)"));

    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BEZEICHNUN FROM blutart WHERE blutart = 'EK'"))->toString(), "Erythrozyten");
    // A column name cannot be bound as a parameter, so it is put into the statement's text; the
    // streamed name tells which column failed.
    for (const char* column : {"bestrahlt", "BAEQUV", "RESTTAGE"})
        EXPECT_TRUE(db.scalar(QStringLiteral("SELECT %1 FROM blutart WHERE blutart = 'EK'").arg(QString::fromLatin1(column)))->isNull())
            << column;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Kanz FROM Patkr_a WHERE pnr = 'P1'"))->toInt(), 2);
    // One count covers both columns: the single seeded request is counted only if racknr and
    // rackpos are both NULL, and a lost row would give 0.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Patkr_a WHERE racknr IS NULL AND rackpos IS NULL"))->toInt(), 1);

    db.execute(QStringLiteral("UPDATE blutart SET bestrahlt = -1, BAEQUV = 'EKB', RESTTAGE = 14 WHERE blutart = 'EK'"));
    // Where the engine enforces column lengths, this update needs room for 50 and 20 characters.
    db.execute(QStringLiteral("UPDATE Patkr_a SET racknr = ?, rackpos = ? WHERE pnr = 'P1'"), {QString(50, QLatin1Char('r')), QString(20, QLatin1Char('p'))});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT RESTTAGE FROM blutart WHERE blutart = 'EK'"))->toInt(), 14);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT racknr FROM Patkr_a WHERE pnr = 'P1'"))->toString(), QString(50, QLatin1Char('r')));
}

// Each engine gets its own instance of the test, named through engineName.
INSTANTIATE_TEST_SUITE_P(Engines, UpgradeIrradiationSerumRack, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
