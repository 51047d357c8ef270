// Every road that decides a blood group takes the patient's master before the admission's
// determination rows and before anything it books, so two workstations deciding one patient never
// wait for each other's rows: the first reading, the Rh-formula result and the detail entry.
#include "serology/BgrDetailFixture.h"
#include "serology/Module10.h"
#include "serology/mod_rhformel.h"
#include "core/TableLock.h"
#include "support/LockOrder.h"

namespace hemora::test {
namespace {

struct GroupLockOrder : BgrDetailTest {
    void SetUp() override
    {
        BgrDetailTest::SetUp();
        if (IsSkipped()) return;
        if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite takes the whole file for every writer";
        // A booking draws its number under a table lock, as the service writer does.
        Module5::services().Write_Leistung = [](const QString& pnr, const QString& auf, const QString& k, long, db::Database& db1) {
            db::lockTables(db1, QStringLiteral("patend"));
            db1.execute(QStringLiteral("INSERT INTO patend (pnr, aufnahme, indikation, aktiv) VALUES (?, ?, ?, -1)"), {pnr, auf, k});
        };
    }
    void TearDown() override
    {
        stopWatchingLocks();
        BgrDetailTest::TearDown();
    }
    // The master first, then the determination; whatever else the road locks comes after both.
    static void expectMasterFirst(const QStringList& locked)
    {
        ASSERT_GE(locked.size(), 2) << locked.join(',').toStdString();
        EXPECT_EQ(locked.mid(0, 2), (QStringList{"patstamm", "patbgr_a"})) << locked.join(',').toStdString();
    }
};

const QString P = QStringLiteral("12345678"), A = QStringLiteral("0002");

TEST_P(GroupLockOrder, TheFirstReadingAndTheRhFormulaLockTheMasterFirst)
{
    master(P, QStringLiteral("NB"), QVariant(), QVariant());
    determination(P, A);
    watchLocks();
    Module10::bgr_erstergebnis_eintrag(P, A, QStringLiteral("A +CcD.ee+"), 0, db());
    expectMasterFirst(stopWatchingLocks());
    EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = ?"), {P}), QStringLiteral("A +CcD.ee+"));

    const QString Q = QStringLiteral("23456789");
    waiting(Q, A, QStringLiteral("A +"), QStringLiteral("DT"), -9999, -1, QStringLiteral("RH"));
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = ?"), {Q});
    watchLocks();
    const mod_rhformel::RhFormelStore r = mod_rhformel::StoreErgRhFormel(Q, A, QStringLiteral("A +CcD.ee+"), db(), std::nullopt);
    expectMasterFirst(stopWatchingLocks());
    EXPECT_TRUE(r.stored) << r.refusal.toStdString();
}

// The detail entry writes its reactions and books its services before its group check: the master
// and the determination are taken first all the same.
TEST_P(GroupLockOrder, TheDetailEntryLocksTheMasterBeforeItBooks)
{
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    waiting(P, A, QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    ASSERT_TRUE(s);
    walk(s, {P});
    s->SSIndexTab1->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(userTypeCell(*s->vlxKT_SGPErg[1], i, QStringLiteral("-")));
    ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("Cc")));
    ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("ee")));
    watchLocks();
    QTest::mouseClick(s->Command4, Qt::LeftButton);
    const QStringList locked = stopWatchingLocks();
    expectMasterFirst(locked);
    EXPECT_TRUE(locked.contains(QStringLiteral("patend"))) << locked.join(',').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = ?"), {P}), QStringLiteral("A +CcD.ee"));
}

HEMORA_DB_TEST_SUITE(GroupLockOrder);

}  // namespace
}  // namespace hemora::test
