// A database of an earlier version gets the supplier's code mapping tables and the queue of
// transfusion messages: the lookups read them and the queue refuses a second row of one key.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"
#include "units/cDBRedline.h"

using namespace hemora;

namespace {

class UpgradeSupplierMessages : public test::OldSiteTest {
protected:
    UpgradeSupplierMessages() : OldSiteTest(QStringLiteral("upred")) {}
};

TEST_P(UpgradeSupplierMessages, TablesAddedAndUsable)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('X', '1', -1)"));
    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = 'X'"))->toString(), "1");

    for (const char* table : {"RK2HMRAK", "RK2HMRBGR", "RK2HMRKell", "RK2HMRPHAENOTYP", "RK2HMRRHFaktor", "RK2HMRProdukt",
                              "RKCharacteristics", "RKProdukte", "REDLINETRM"})
        EXPECT_TRUE(db.hasTableOrView(QString::fromLatin1(table))) << table;
    db.execute(QStringLiteral("INSERT INTO RK2HMRKell (RKKell, HMRKell, BEST, LIEF, werein) VALUES ('K+', 'K+', 'b', 'l', '1')"));
    db.execute(QStringLiteral("INSERT INTO RK2HMRProdukt (RKProdukt, HMRProdukt, Characteristics) VALUES ('EK-LD', 'EK', 'LEUKODEPL')"));
    cDBRedline r;
    EXPECT_EQ(r.GetHMRKell(QStringLiteral("K+"), db), "K+");
    EXPECT_EQ(r.GetHMRProdukt(QStringLiteral("ek-ld"), {QStringLiteral("leukodepl")}, db), "EK");

    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
    r.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("5"), db);
    EXPECT_FALSE(r.IsError());
    r.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("5"), db);
    EXPECT_TRUE(r.IsError());
    clock::setForTest(nullptr);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM REDLINETRM"))->toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeSupplierMessages, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
